#pragma once

// Helpers on arrays (std::vector, and jagged std::vector<std::vector<T>> for two dimensions),
// lists, dictionaries (std::map, std::unordered_map) and any range. The pointer forms stand for
// a collection that may be missing.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "_Base/log/Log.h"
#include "engine/core/App.h"

namespace BaseFramework {

namespace detail {
// Calls fn(item) or fn(index, item), whichever it takes.
template <class F, class T>
void CallWithIndex(F& fn, int index, T& item) {
    if constexpr (std::is_invocable_v<F&, int, T&>) {
        fn(index, item);
    } else {
        fn(item);
    }
}
inline engine::Random& Rng() {
    return engine::App::Current().random();
}
}  // namespace detail

struct IEnumerableExtension {
    template <class R, class F>
    static R& ForEach(R& range, F&& fn) {
        for (auto& item : range) fn(item);
        return range;
    }
    template <class R>
    static auto Copy(const R& range) {
        using T = std::remove_cvref_t<decltype(*std::begin(range))>;
        return std::vector<T>(std::begin(range), std::end(range));
    }
};

struct ArrayExtension {
    template <class T>
    static bool Any(const std::vector<T>& a) {
        return !a.empty();
    }
    template <class T>
    static bool IsNullOrEmpty(const std::vector<T>* a) {
        return !a || a->empty();
    }
    template <class T>
    static bool IsNotNullAndEmpty(const std::vector<T>* a) {
        return a && !a->empty();
    }
    /// fn(item) or fn(index, item) for each element; returns the array.
    template <class T, class F>
    static std::vector<T>& ForEach(std::vector<T>& a, F&& fn) {
        for (size_t i = 0; i < a.size(); ++i) detail::CallWithIndex(fn, static_cast<int>(i), a[i]);
        return a;
    }

    // Two dimensions: a grid is empty when it has no row or only empty rows.
    template <class T>
    static bool IsEmptyOrNull(const std::vector<std::vector<T>>* g) {
        return !g || std::all_of(g->begin(), g->end(), [](auto& row) { return row.empty(); });
    }
    template <class T>
    static bool IsNotEmptyAndNull(const std::vector<std::vector<T>>* g) {
        return !IsEmptyOrNull(g);
    }
    template <class T>
    static bool Any(const std::vector<std::vector<T>>& g) {
        return !IsEmptyOrNull(&g);
    }
    template <class T>
    static bool IsNullOrEmpty(const std::vector<std::vector<T>>* g) {
        return IsEmptyOrNull(g);
    }
    template <class T>
    static bool IsNotNullAndEmpty(const std::vector<std::vector<T>>* g) {
        return !IsEmptyOrNull(g);
    }
    /// fn(item), fn(row, column) or fn(row, column, item) for each cell.
    template <class T, class F>
    static std::vector<std::vector<T>>& ForEach(std::vector<std::vector<T>>& g, F&& fn) {
        for (size_t r = 0; r < g.size(); ++r) {
            for (size_t c = 0; c < g[r].size(); ++c) {
                int ri = static_cast<int>(r), ci = static_cast<int>(c);
                if constexpr (std::is_invocable_v<F&, int, int, T&>) {
                    fn(ri, ci, g[r][c]);
                } else if constexpr (std::is_invocable_v<F&, int, int>) {
                    fn(ri, ci);
                } else {
                    fn(g[r][c]);
                }
            }
        }
        return g;
    }

    template <class T>
    static std::vector<T> Copy(const std::vector<T>& a) {
        return a;
    }
    /// The elements from `start` on (clamped to the array: a range outside it gives fewer or
    /// none instead of failing).
    template <class T>
    static std::vector<T> SubArray(const std::vector<T>& a, int start) {
        return SubArray(a, start, static_cast<int>(a.size()));
    }
    template <class T>
    static std::vector<T> SubArray(const std::vector<T>& a, int start, int length) {
        if (start < 0) start = 0;
        if (length <= 0 || static_cast<size_t>(start) >= a.size()) return {};
        size_t end = std::min(a.size(), static_cast<size_t>(start) + static_cast<size_t>(length));
        return std::vector<T>(a.begin() + start, a.begin() + static_cast<std::ptrdiff_t>(end));
    }
};

struct ListExtension {
    template <class T>
    static bool Any(const std::vector<T>& l) {
        return !l.empty();
    }
    template <class T>
    static bool IsNullOrEmpty(const std::vector<T>* l) {
        return !l || l->empty();
    }
    template <class T>
    static bool IsNotNullAndEmpty(const std::vector<T>* l) {
        return l && !l->empty();
    }
    template <class T>
    static std::vector<T> Copy(const std::vector<T>& l) {
        return l;
    }
    /// fn(item) or fn(index, item) in order; fn may not add or remove elements.
    template <class T, class F>
    static std::vector<T>& ForEach(std::vector<T>& l, F&& fn) {
        for (size_t i = 0; i < l.size(); ++i) detail::CallWithIndex(fn, static_cast<int>(i), l[i]);
        return l;
    }
    /// From the last element to the first: fn may remove the element it is given.
    template <class T, class F>
    static std::vector<T>& ForEachReverse(std::vector<T>& l, F&& fn) {
        for (size_t i = l.size(); i-- > 0;) {
            if (i >= l.size()) continue;
            detail::CallWithIndex(fn, static_cast<int>(i), l[i]);
        }
        return l;
    }

    template <class T>
    static std::optional<T> GetRandomItem(const std::vector<T>* l) {
        if (!Check(l)) return std::nullopt;
        return (*l)[static_cast<size_t>(detail::Rng().Range(0, static_cast<int>(l->size())))];
    }
    template <class T>
    static std::optional<T> GetRandomItem(const std::vector<T>& l) {
        return GetRandomItem(&l);
    }
    /// min(count, accepted) distinct random indices of elements `isUsed` accepts (all without a
    /// predicate).
    template <class T>
    static std::vector<int> GetRandomItemIndex(
        const std::vector<T>& l, int count,
        const std::type_identity_t<std::function<bool(const T&)>>& isUsed = {}) {
        std::vector<int> candidates;
        for (size_t i = 0; i < l.size(); ++i) {
            if (!isUsed || isUsed(l[i])) candidates.push_back(static_cast<int>(i));
        }
        size_t want = count < 0 ? 0 : std::min(candidates.size(), static_cast<size_t>(count));
        // A partial Fisher-Yates draw: each pick is uniform among the remaining candidates.
        for (size_t i = 0; i < want; ++i) {
            int j = detail::Rng().Range(static_cast<int>(i), static_cast<int>(candidates.size()));
            std::swap(candidates[i], candidates[static_cast<size_t>(j)]);
        }
        candidates.resize(want);
        return candidates;
    }
    template <class T>
    static std::optional<T> RemoveFirst(std::vector<T>* l) {
        if (!Check(l)) return std::nullopt;
        T item = std::move(l->front());
        l->erase(l->begin());
        return item;
    }
    template <class T>
    static std::optional<T> RemoveLast(std::vector<T>* l) {
        if (!Check(l)) return std::nullopt;
        T item = std::move(l->back());
        l->pop_back();
        return item;
    }
    /// `count` swaps of two independently drawn positions (-1: as many as elements).
    template <class T>
    static std::vector<T>& Shuffle(std::vector<T>& l, int count = -1) {
        if (l.size() < 2) return l;
        int n = count < 0 ? static_cast<int>(l.size()) : count;
        int size = static_cast<int>(l.size());
        for (int k = 0; k < n; ++k) {
            int a = detail::Rng().Range(0, size), b = detail::Rng().Range(0, size);
            std::swap(l[static_cast<size_t>(a)], l[static_cast<size_t>(b)]);
        }
        return l;
    }
    /// Moves `item` to `index` by swapping, when it is in the list elsewhere.
    template <class T>
    static void KeepItemInIndex(std::vector<T>& l, const T& item, int index) {
        if (l.empty() || index < 0 || static_cast<size_t>(index) >= l.size()) return;
        auto it = std::find(l.begin(), l.end(), item);
        if (it == l.end()) {
            Log::W("ListExtension", "KeepItemInIndex, this item:[{0}] not in IList", index);
            return;
        }
        size_t at = static_cast<size_t>(it - l.begin());
        if (at != static_cast<size_t>(index)) std::swap(l[at], l[static_cast<size_t>(index)]);
    }
    template <class T>
    static std::vector<T>& Swap(std::vector<T>& l, int a, int b) {
        int size = static_cast<int>(l.size());
        if (a >= 0 && b >= 0 && a < size && b < size)
            std::swap(l[static_cast<size_t>(a)], l[static_cast<size_t>(b)]);
        return l;
    }

  private:
    template <class T>
    static bool Check(const std::vector<T>* l) {
        if (!l) {
            Log::W("ListExtension", "List is null");
            return false;
        }
        if (l->empty()) {
            Log::W("ListExtension", "List is empty");
            return false;
        }
        return true;
    }
};

struct DictionaryExtension {
    template <class M>
    static bool IsEmptyOrNull(const M* m) {
        return !m || m->empty();
    }
    template <class M>
    static bool IsNotEmptyAndNull(const M* m) {
        return m && !m->empty();
    }
    template <class M>
    static bool IsNullOrEmpty(const M* m) {
        return !m || m->empty();
    }
    template <class M>
    static bool IsNotNullAndEmpty(const M* m) {
        return m && !m->empty();
    }
    /// fn(key, value) for each pair; a missing dictionary logs "Dictionary is null".
    template <class M, class F>
    static M* ForEach(M* m, F&& fn) {
        if (!m) {
            Log::W("DictionaryExtension", "Dictionary is null");
            return m;
        }
        for (auto& [k, v] : *m) fn(k, v);
        return m;
    }
    /// Adds the pairs whose key is absent; overwrites present keys only when `isOverride`.
    template <class M>
    static M* AddRange(M* m, const M& source, bool isOverride = false) {
        if (!m || source.empty()) {
            Log::W("DictionaryExtension", "Dictionary is null");
            return m;
        }
        for (auto& [k, v] : source) {
            auto it = m->find(k);
            if (it == m->end()) {
                m->emplace(k, v);
            } else if (isOverride) {
                it->second = v;
            }
        }
        return m;
    }
    /// "{[k1, v1],[k2, v2]}"; "{}" for an empty or missing dictionary.
    template <class M>
    static std::string ToCustomString(const M* m) {
        if (!m || m->empty()) return "{}";
        std::string out = "{";
        bool first = true;
        for (auto& [k, v] : *m) {
            if (!first) out += ",";
            first = false;
            out += "[" + ToText(k) + ", " + ToText(v) + "]";
        }
        return out + "}";
    }
};

}  // namespace BaseFramework
