/*
 * Checks how structs are written to and read from JSON, and that Dump matches nlohmann::json byte
 * for byte. Types list their fields once, through a macro or a Fields() function, and both
 * directions follow that list. Reading starts from an object's existing values and overlays what
 * the text holds; failures come back as an error text with the path of the offending value. The
 * last test compares Dump with the library's own writer on fixed and on seeded random documents.
 */
#include "engine/services/json/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <random>

using namespace engine;

namespace {

enum class TaskType { Merge = 1, Buy = 2 };

struct TaskRecord {
    TaskType type = TaskType::Merge;
    int currentTime = 0;
    bool isReceived = false;
    ENGINE_JSON_FIELDS(TaskRecord, type, currentTime, isReceived)
};

// Covers the supported kinds of member. The defaults differ from zero where a test must see that a
// missing or null member left them alone.
struct Sample {
    double coin = 100;
    std::int64_t diamond = 0;
    std::vector<int> stationLv = std::vector<int>(12, 0);
    std::map<TaskType, TaskRecord> tasks;
    std::optional<std::string> authorization;
    std::string name = "default";
    float lat = 0;
    ENGINE_JSON_FIELDS(Sample, coin, diamond, stationLv, tasks, authorization, name, lat)
};

// A record whose stored names differ from its members and that stores through accessors.
class Counter {
  public:
    int userGuideStep = 0;
    int refuse() const { return refuse_; }
    // Values from 5 up are stored as 0, so 4 stays 4 and 5 becomes 0. The call count shows whether
    // reading went through here or wrote the member directly.
    void SetRefuse(int v) {
        ++setterCalls;
        refuse_ = v >= 5 ? 0 : v;
    }
    bool finished() const { return userGuideStep > 5; }
    int setterCalls = 0;

    // The strings are the stored names. A Property without a setter, like the last one, is written
    // but skipped on reading.
    static constexpr auto Fields() {
        using json::Field;
        using json::Property;
        return json::FieldList(Field("_step", &Counter::userGuideStep),
                               Property("refuseRewardTime", &Counter::refuse, &Counter::SetRefuse),
                               Property("isUserGuideFinish", &Counter::finished));
    }

  private:
    int refuse_ = 0;
};

TEST(Json, WritesCompactlyInDeclarationOrder) {
    Sample s;
    s.stationLv = {3, 0, 1};
    // An enum key becomes its number as a member name, here "2", because JSON names are strings;
    // the same enum as a value stays a bare 2.
    s.tasks[TaskType::Buy] = {TaskType::Buy, 4, true};
    // Widened to double this would print as 0.10000000149011612; the expected 0.1 shows that
    // floats are written in their own shortest form.
    s.lat = 0.1f;
    EXPECT_EQ(json::Write(s), R"({"coin":100.0,"diamond":0,"stationLv":[3,0,1],)"
                              R"("tasks":{"2":{"type":2,"currentTime":4,"isReceived":true}},)"
                              R"("authorization":null,"name":"default","lat":0.1})");
}

TEST(Json, ReadingKeepsDefaultsForMissingMembersAndTakesStoredLengths) {
    // Unknown members are skipped, and the stored array replaces the twelve default zeros, length
    // included. Null is accepted for the string, whereas the integer diamond rejects it in the
    // bad-input test.
    auto r = json::Read<Sample>(R"({"coin":5.5,"stationLv":[1,2],"unknown":{"x":1},"name":null})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->coin, 5.5);
    EXPECT_EQ(r->stationLv, (std::vector<int>{1, 2}));
    EXPECT_EQ(r->name, "default");  // null keeps the default
    EXPECT_EQ(r->diamond, 0);
    EXPECT_FALSE(r->authorization);
}

TEST(Json, MapsGetStoredEntriesAdded) {
    Sample s;
    s.tasks[TaskType::Merge] = {TaskType::Merge, 9, false};
    // Reads into an object that already has an entry: key 2 is added and key 1 survives, so a map
    // is merged where a vector is replaced.
    auto st = json::FromJson(*json::Parse(R"({"tasks":{"2":{"type":2,"currentTime":1}}})"), s);
    ASSERT_TRUE(st) << st.error();
    ASSERT_EQ(s.tasks.size(), 2u);
    EXPECT_EQ(s.tasks[TaskType::Merge].currentTime, 9);
    EXPECT_EQ(s.tasks[TaskType::Buy].currentTime, 1);
}

TEST(Json, PropertiesGoThroughAccessorsAndWriteOnlyOnesAreIgnoredOnReading) {
    Counter c;
    c.userGuideStep = 7;
    c.SetRefuse(4);
    EXPECT_EQ(json::Write(c), R"({"_step":7,"refuseRewardTime":4,"isUserGuideFinish":true})");
    // The stored true is ignored: finished() is worked out from the step, and 2 is not above 5.
    auto back = json::Read<Counter>(R"({"_step":2,"refuseRewardTime":3,"isUserGuideFinish":true})");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->userGuideStep, 2);
    EXPECT_EQ(back->refuse(), 3);
    EXPECT_EQ(back->setterCalls, 1);
    EXPECT_FALSE(back->finished());
}

TEST(Json, RoundTripKeepsEveryValue) {
    Sample s;
    s.coin = 1.2345678901234567e300;
    // This is -(2^53 + 1), which a double cannot hold; a detour through floating point would give
    // back ...992.
    s.diamond = -9007199254740993;
    s.tasks[TaskType::Merge] = {TaskType::Merge, -1, true};
    s.authorization = "tok\"en\n中文";
    s.lat = 39.9042f;
    auto back = json::Read<Sample>(json::Write(s));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->coin, s.coin);
    EXPECT_EQ(back->diamond, s.diamond);
    EXPECT_EQ(back->authorization, s.authorization);
    EXPECT_EQ(back->lat, s.lat);
    EXPECT_EQ(back->tasks.at(TaskType::Merge).currentTime, -1);
}

TEST(Json, BadInputComesBackAsAnErrorNamingThePlace) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Paths start at $ for the root, with .name for members and [n] for elements counted from 0.
    // 1e30 is beyond a 64-bit integer and 1e300 beyond a float, so both are refused and not
    // clipped.
    const Case cases[] = {
        {R"({"coin":"5"})", "$.coin: expected a number, got string"},
        {R"({"stationLv":[1,"x"]})", "$.stationLv[1]: expected an integer"},
        {R"({"stationLv":[1,2.5]})", "$.stationLv[1]"},
        {R"({"diamond":1e30})", "$.diamond"},
        {R"({"tasks":{"abc":{}}})", "$.tasks.abc: member name is not a valid key"},
        {R"({"tasks":{"1":{"isReceived":1}}})", "$.tasks.1.isReceived: expected a boolean"},
        {R"({"lat":1e300})", "$.lat"},
        {R"({"diamond":null})", "expected an integer, got null"},
        {R"([1,2])", "$: expected an object"},
        {R"({"coin":)", "parse error"},
        {"", "parse error"},
    };
    for (const auto& c : cases) {
        auto r = json::Read<Sample>(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.error().find(c.mentions), std::string::npos) << c.text << " -> " << r.error();
    }
}

TEST(Json, HostileNestingAndInvalidUtf8DoNotCrash) {
    // Parsing must stop at a depth limit; recursing a hundred thousand levels could exhaust the
    // stack.
    std::string deep(100000, '[');
    auto r = json::Parse(deep);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error().find("nested deeper"), std::string::npos);
    Sample s;
    // The bytes FF and FE never occur in UTF-8. Writing replaces them with U+FFFD, encoded EF BF
    // BD, so the text can be read again.
    s.name = "bad \xff\xfe bytes";
    auto text = json::Write(s);
    EXPECT_NE(text.find("bad \xEF\xBF\xBD"), std::string::npos);
    EXPECT_TRUE(json::Read<Sample>(text));
}

}  // namespace

namespace {

// Dump writes plain documents itself (for speed) and leaves the rest to the library: the text
// must be the library's, byte for byte, whatever the document holds.
TEST(JsonDump, WritesExactlyWhatTheLibraryWrites) {
    // The reference form: no indentation, non-ASCII characters left as they are, and invalid UTF-8
    // replaced where the default would throw.
    auto library = [](const json::Value& v) {
        return v.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    };
    // Picked edge cases: empty containers, both integer limits, negative zero, control characters,
    // escapes inside a name, invalid UTF-8 and a binary value.
    const std::vector<json::Value> fixed = {
        json::Value::parse(R"({"amount":300,"type":1})"),
        json::Value::parse(R"({"a":[1,-2,true,false,null,{},[]],"b":{"c":"d e/f"}})"),
        json::Value::object(),
        json::Value::array(),
        json::Value(std::numeric_limits<std::int64_t>::min()),
        json::Value(std::numeric_limits<std::uint64_t>::max()),
        json::Value::parse(R"({"lat":0.1,"n":1e300,"z":-0.0,"w":3.0})"),
        json::Value::parse(R"({"q":"say \"hi\"","b":"a\\b","t":"\t\n\u0001\u007f","k\"":1})"),
        json::Value::parse(R"({"name":"小蛋","e":"é"})"),
        json::Value(std::string("bad \xff\xfe utf-8")),
        json::Value::object({{"bin", json::Value::binary({1, 2, 3})}}),
    };
    for (const auto& v : fixed) EXPECT_EQ(json::Dump(v), library(v));

    // Seeded random documents of every kind of value, nested.
    std::mt19937 rng(23);
    // Characters are drawn byte by byte, so the three bytes of 中 are usually torn apart and
    // invalid sequences come up often.
    const std::string alphabet = std::string("abcXYZ019 -_/+=~") + "\"\\\n\x01\x7f\xe4\xb8\xad\xff";
    // A std::function, because a lambda held in auto could not call itself by name.
    std::function<json::Value(int)> make = [&](int depth) -> json::Value {
        // Cases 0 to 4 are plain values, 5 and 6 are containers. Below depth 3 only plain values
        // are drawn, so the nesting ends.
        switch (rng() % (depth > 3 ? 5 : 7)) {
            case 0: {
                std::string s;
                for (unsigned n = rng() % 12; n; --n) s += alphabet[rng() % alphabet.size()];
                return s;
            }
            case 1:
                // Shifts the 32-bit draw to -2147483648 through 2147483647, so both signs occur.
                return static_cast<std::int64_t>(rng()) - (1LL << 31);
            case 2:
                return static_cast<double>(rng()) / 7.0;
            case 3:
                return rng() % 2 == 0;
            case 4:
                return nullptr;
            case 5: {
                json::Value o = json::Value::object();
                // make(9) is past the depth limit and gives a plain value; when that is a string
                // the name is k0 to k8, otherwise one with a quote that needs escaping. Repeated
                // names overwrite, so fewer members may remain than were drawn.
                for (unsigned n = rng() % 5; n; --n)
                    o[make(9).is_string() ? "k" + std::to_string(rng() % 9) : "x\"y"] =
                        make(depth + 1);
                return o;
            }
            default: {
                json::Value a = json::Value::array();
                for (unsigned n = rng() % 5; n; --n) a.push_back(make(depth + 1));
                return a;
            }
        }
    };
    for (int i = 0; i < 2000; ++i) {
        const json::Value v = make(0);
        // The fixed seed repeats the same documents on each run, so the printed index is enough to
        // find the one that failed.
        ASSERT_EQ(json::Dump(v), library(v)) << i;
    }
}

}  // namespace
