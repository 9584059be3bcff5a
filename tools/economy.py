#!/usr/bin/env python3
"""Writes the four game tables from the balance curve, and simulates active play on them.

    tools/economy.py write [DIR]      writes upgradeItem.csv, unlockLevel.csv, playerGrade.csv and
                                      taskItem.csv (default DIR: assets/config)
    tools/economy.py simulate [DIR]   plays the tables as an active player and prints when each
                                      highest egg level is first reached
    tools/economy.py check [DIR]      the curve's promises; exits 1 when one is broken

The simulation follows the game's rules: 200 starting coins and one level-1 egg, 12 stations, every
egg earning its profit per second, the quick-buy offer of the unlock row for the highest level, the
price rule price = priceInit * priceRate^bought (the power in single precision), merges of two equal
eggs into the next level (never into the table's last row), and, when asked, a bubble pass every 60
seconds that puts up to 4 bubbles on empty stations of which 60 % hold 60 seconds of income. The
player takes one action a second: merge a pair, else open a bubble, else quick-buy when affordable.
Diamonds, videos, the speed-up, the smash egg and offline rewards are left out, so real play is
somewhat faster than these figures. Standard library only.
"""
import csv
import io
import math
import os
import struct
import sys

EGG_ROWS = 51
UNLOCK_ROWS = 50
STATIONS = 12
HOOK_ACT = 3.0  # seconds between the actions of the player the first session is tuned for
# After the guide the next egg is never more than AFTER_GUIDE_WAIT seconds of earning away, for
# the first AFTER_GUIDE_MINUTES of play: a new player is not left waiting for the coins with
# nothing to do but watch a video.
AFTER_GUIDE_WAIT = 15.0
AFTER_GUIDE_MINUTES = 3
GUIDE_SECONDS = 25  # about how long the guide takes; the eggs earn meanwhile

# Balance curve. A level earns PROFIT_GROWTH times the level below it (more than twice, so every
# merge raises the income); a first egg of a level costs PRICE_GROWTH(L) times the level below.
# The first egg is cheap against the income of a level-2 egg, so the egg after the first merge is
# paid within seconds; the growth of the first price does the slowing down later.
PROFIT_L1 = 3.0
PROFIT_GROWTH = 2.1
PRICE_L1 = 100.0
PRICE_RATE = 1.2


def price_growth(level):
    """Growth of priceInit from level - 1 to level: steep early, gentler in the late game."""
    if level <= 15:
        return 2.7
    if level <= 30:
        return 2.7 - 0.01 * (level - 15)
    return 2.55 - 0.13 * (level - 30) / 21


def level_buy_cash(max_lv):
    """Highest level sold for coins while max_lv is the highest egg: trails by up to three."""
    if max_lv <= 3:
        return 1
    if max_lv <= 8:
        return max_lv - 2
    return max_lv - 3


def level_buy_star(max_lv):
    """Highest level sold for diamonds (never above the highest egg, the shop checks that)."""
    return max(1, max_lv - 1)


EGG_NAMES = [
    "小白蛋", "斑点蛋", "草莓蛋", "柠檬蛋", "薄荷蛋", "蓝莓蛋", "葡萄蛋", "橘子蛋", "西瓜蛋", "彩虹蛋",
    "云朵蛋", "星星蛋", "月亮蛋", "太阳蛋", "雪花蛋", "火焰蛋", "闪电蛋", "海浪蛋", "森林蛋", "花朵蛋",
    "蝴蝶蛋", "贝壳蛋", "珍珠蛋", "琥珀蛋", "翡翠蛋", "水晶蛋", "玛瑙蛋", "蓝宝石蛋", "红宝石蛋", "钻石蛋",
    "白银蛋", "黄金蛋", "铂金蛋", "星云蛋", "银河蛋", "极光蛋", "流星蛋", "彗星蛋", "凤凰蛋", "麒麟蛋",
    "青龙蛋", "白虎蛋", "朱雀蛋", "玄武蛋", "神龙蛋", "天使蛋", "精灵蛋", "魔法蛋", "传说蛋", "神话蛋",
    "永恒蛋",
]

GRADES = [
    ("新手农夫", 0), ("见习农夫", 100), ("初级农夫", 300), ("中级农夫", 800), ("高级农夫", 2000),
    ("农场主", 5000), ("大农场主", 12000), ("蛋业大亨", 30000), ("蛋业巨头", 80000), ("蛋神", 200000),
]

# type, name, rewardType (1 coins, 2 diamonds), rewardValue, needTime
TASKS = [
    (1, "每日登录", 2, 20, 1),
    (2, "合成蛋20次", 1, 20000, 20),
    (3, "打开气泡10次", 2, 30, 10),
    (4, "观看离线奖励视频1次", 2, 30, 1),
    (5, "观看视频5次", 2, 50, 5),
    (6, "砸金蛋3次", 2, 30, 3),
]


def sig(x, digits=3):
    """x rounded to `digits` significant digits."""
    if x == 0:
        return 0.0
    e = math.floor(math.log10(abs(x)))
    q = 10.0 ** (e - digits + 1)
    return round(x / q) * q


def num(x):
    """A table number: plain digits below 1e15, otherwise an exponent form both readers parse."""
    if x == int(x) and abs(x) < 1e15:
        return str(int(x))
    return "%.15g" % x


def egg_rows():
    profits, prices = [], []
    for i in range(EGG_ROWS):
        level = i + 1
        profits.append(sig(PROFIT_L1 * PROFIT_GROWTH ** i))
        prices.append(PRICE_L1 if level == 1 else sig(prices[-1] * price_growth(level)))
    rows = []
    for i in range(EGG_ROWS):
        level = i + 1
        # Selling back pays half of the cheapest way to build the egg from bought eggs, so buying
        # and recycling can never make coins.
        cheapest = min(prices[k] * 2 ** (i - k) for k in range(i + 1))
        recycle = sig(cheapest / 2)
        diamond = int(5 * round(20 * 1.15 ** i / 5)) or 5
        rows.append([level, level, "egg_%03d" % level, EGG_NAMES[i], profits[i], prices[i],
                     PRICE_RATE, diamond, 10 * level, recycle, 5 * level])
    return rows


def write_table(path, headers, rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        for h in headers:
            f.write(",".join(h) + "\n")
        for r in rows:
            f.write(",".join(num(c) if isinstance(c, (int, float)) else c for c in r) + "\n")


def write(dir_):
    os.makedirs(dir_, exist_ok=True)
    write_table(os.path.join(dir_, "upgradeItem.csv"), [
        ["id", "level", "serverId", "name", "profit", "priceInit", "priceRate", "priceDiamond",
         "mergeExp", "priceRecycle", "unlockPrize"],
        ["int", "int", "string", "string", "double", "double", "float", "int", "int", "double",
         "int"],
        ["编号", "等级", "服务器编号", "名称", "每秒收益", "初始价格", "价格增长", "钻石价格", "合成经验",
         "回收价格", "解锁奖励"],
    ], egg_rows())
    write_table(os.path.join(dir_, "unlockLevel.csv"), [
        ["id", "levelHigh", "levelMain", "levelBuyCash", "levelBuyStar"],
        ["int", "int", "int", "int", "int"],
        ["编号", "最高等级", "主推等级", "金币购买等级", "钻石购买等级"],
    ], [[m, m, level_buy_cash(m), level_buy_cash(m), level_buy_star(m)]
        for m in range(1, UNLOCK_ROWS + 1)])
    write_table(os.path.join(dir_, "playerGrade.csv"), [
        ["id", "gradeName", "needExp", "diamondTime", "diamondRate"],
        ["int", "string", "long", "int", "float"],
        ["等级", "称号", "所需经验", "钻石时间", "钻石倍率"],
    ], [[i + 1, name, exp, 60 + 10 * i, 1.0 + 0.1 * i] for i, (name, exp) in enumerate(GRADES)])
    write_table(os.path.join(dir_, "taskItem.csv"), [
        ["type", "id", "name", "rewardType", "rewardValue", "needTime"],
        ["int", "int", "string", "int", "int", "int"],
        ["任务类型", "编号", "名称", "奖励类型", "奖励数量", "所需次数"],
    ], [[t, 100 + t, name, rt, rv, need] for (t, name, rt, rv, need) in TASKS])


def read_table(path):
    with open(path, encoding="utf-8") as f:
        lines = [l for l in f.read().replace("\r", "\n").split("\n") if l]
    return [next(csv.reader(io.StringIO(l))) for l in lines[3:]]


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def f32_pow(rate, n):
    """rate^n as the game computes it: single precision, infinite past the float range."""
    try:
        return f32(f32(rate) ** n)
    except (OverflowError, struct.error):
        return math.inf


class Tables:
    def __init__(self, dir_):
        eggs = read_table(os.path.join(dir_, "upgradeItem.csv"))
        self.profit = [float(r[4]) for r in eggs]
        self.price_init = [float(r[5]) for r in eggs]
        self.price_rate = [float(r[6]) for r in eggs]
        self.recycle = [float(r[9]) for r in eggs]
        unlock = read_table(os.path.join(dir_, "unlockLevel.csv"))
        self.buy_cash = [int(r[3]) for r in unlock]
        self.buy_star = [int(r[4]) for r in unlock]


def simulate(t, bubbles=True, until_level=None, horizon=None, act=1.0, events=None):
    """Returns {level: seconds of active play when it first became the highest level}.

    The player acts every `act` seconds. When `events` is a dict it receives "second_egg": the
    seconds from the first merge to the next purchase (the wait a new player feels first)."""
    rows = len(t.profit)
    top = until_level or rows - 1
    coin, st, bought, mx = 200.0, [1] + [0] * (STATIONS - 1), [0] * 100, 1
    bubble = [False] * STATIONS
    reach = {1: 0.0}
    now, next_bubble = 0.0, 60.0
    first_merge = None

    def income():
        return sum(t.profit[l - 1] for l in st if l > 0)

    def price(level):
        return t.price_init[level - 1] * f32_pow(t.price_rate[level - 1], bought[level - 1])

    while mx < top and (horizon is None or now < horizon):
        if bubbles and now >= next_bubble:
            next_bubble += 60.0
            if not any(bubble):
                n = 4
                for i in range(STATIONS):
                    if n and st[i] == 0:
                        bubble[i], n = True, n - 1
        # one action a second: merge, open a bubble, or buy
        seen, acted = {}, False
        for i in range(STATIONS):
            lv = st[i]
            if 0 < lv and lv + 1 < rows:
                if lv in seen:
                    st[seen[lv]], st[i] = 0, lv + 1
                    if first_merge is None:
                        first_merge = now
                    if lv + 1 > mx:
                        mx = lv + 1
                        reach[mx] = now
                    acted = True
                    break
                seen[lv] = i
        if not acted and any(bubble):
            bubble[bubble.index(True)] = False
            coin += income() * 60 * 0.6
            acted = True
        target = t.buy_cash[mx - 1]
        empty = [i for i in range(STATIONS) if st[i] == 0 and not bubble[i]]
        if not acted and empty and coin >= price(target):
            coin -= price(target)
            bought[target - 1] += 1
            st[empty[0]] = target
            if events is not None and first_merge is not None and "second_egg" not in events:
                events["second_egg"] = now - first_merge
            acted = True
        if acted:
            coin += income() * act
            now += act
            continue
        # nothing to do: skip ahead to the moment the offer is affordable or the next bubble pass
        inc = income()
        wait = math.inf
        if empty:
            wait = max(1.0, math.ceil((price(target) - coin) / inc)) if inc > 0 else math.inf
        if bubbles:
            wait = min(wait, max(1.0, next_bubble - now))
        if wait == math.inf:
            break  # a full board of distinct levels and nothing affordable: stuck
        wait = act * math.ceil(wait / act)  # the player looks again at the next action
        coin += inc * wait
        now += wait
    return reach


def after_guide(t, minutes=AFTER_GUIDE_MINUTES, act=1.0):
    """Plays on from where the guide leaves a player: one level-2 egg (the guide's merge of the
    starting egg and the egg it has them buy) and the coins left of the 200. Returns the coins at
    the guide's end and, for every purchase in the first `minutes`, how long the player waited
    for its coins (from their last action). No bubbles, videos or prizes: the slow case."""
    rows = len(t.profit)
    st, bought = [0, 2] + [0] * (STATIONS - 2), [0] * rows
    bought[0] = 1
    mx = 2
    coin = 200 - t.price_init[0] + GUIDE_SECONDS * t.profit[0]
    start_coin = coin

    def price(level):
        return t.price_init[level - 1] * f32_pow(t.price_rate[level - 1], bought[level - 1])

    now, ready, waits = 0.0, 0.0, []
    while now < minutes * 60:
        seen, acted = {}, False
        for i in range(STATIONS):
            lv = st[i]
            if 0 < lv and lv + 1 < rows:
                if lv in seen:
                    st[seen[lv]], st[i] = 0, lv + 1
                    mx, acted = max(mx, lv + 1), True
                    break
                seen[lv] = i
        target = t.buy_cash[mx - 1]
        empty = [i for i in range(STATIONS) if st[i] == 0]
        if not acted and not empty:
            break
        if not acted and coin >= price(target):
            waits.append(now - ready)
            coin -= price(target)
            bought[target - 1] += 1
            st[empty[0]] = target
            acted = True
        coin += sum(t.profit[l - 1] for l in st if l > 0) * act
        now += act
        if acted:
            ready = now
    return start_coin, waits


def fmt(seconds):
    s = int(seconds)
    if s < 3600:
        return "%d:%02d" % (s // 60, s % 60)
    if s < 86400 * 2:
        return "%dh%02dm" % (s // 3600, s % 3600 // 60)
    return "%.1fd" % (s / 86400)


def check(t):
    problems = []
    for i in range(1, len(t.profit)):
        if not t.profit[i] > 2 * t.profit[i - 1]:
            problems.append("level %d earns no more than two of level %d" % (i + 1, i))
    for i, r in enumerate(t.price_rate):
        if not r > 1:
            problems.append("level %d price does not grow (priceRate %s)" % (i + 1, r))
    for i, v in enumerate(t.recycle):
        if not v < t.price_init[i]:
            problems.append("level %d recycles for its price or more" % (i + 1))
    for m, cash in enumerate(t.buy_cash, start=1):
        if not 1 <= cash <= m or (m > 3 and cash >= m):
            problems.append("unlock row %d sells level %d for coins" % (m, cash))
    if t.price_init[0] > 200:
        problems.append("the first egg costs more than the starting coins")
    # A new player who looks at the game every few seconds and never sees a bubble (they come
    # only after the guide): the egg after the first merge within half a minute, level 5 within
    # ten minutes.
    first = {}
    reach = simulate(t, bubbles=False, until_level=5, act=HOOK_ACT, events=first)
    if first.get("second_egg", math.inf) > 30:
        problems.append("the egg after the first merge takes %s" % fmt(first.get("second_egg", math.inf)))
    if reach.get(5, math.inf) > 10 * 60:
        problems.append("level 5 takes %s" % fmt(reach.get(5, math.inf)))
    _, waits = after_guide(t)
    if not waits or max(waits) > AFTER_GUIDE_WAIT:
        problems.append("after the guide an egg takes %s" % fmt(max(waits or [math.inf])))
    # ... while the top stays days of active play away, bubbles and all.
    reach = simulate(t)
    top = max(reach)
    if top < len(t.profit) - 1:
        problems.append("active play gets stuck at level %d" % top)
    elif reach[top] < 7 * 86400:
        problems.append("the top level takes only %s" % fmt(reach[top]))
    return problems


def main(argv):
    cmd = argv[1] if len(argv) > 1 else "simulate"
    here = os.path.dirname(os.path.abspath(__file__))
    dir_ = argv[2] if len(argv) > 2 else os.path.join(here, "..", "assets", "config")
    if cmd == "write":
        write(dir_)
        return 0
    t = Tables(dir_)
    if cmd == "check":
        problems = check(t)
        for p in problems:
            print(p)
        return 1 if problems else 0
    if cmd == "simulate":
        with_b = simulate(t, bubbles=True)
        without = simulate(t, bubbles=False, horizon=with_b[max(with_b)] * 3)
        first = {}
        slow = simulate(t, bubbles=False, act=HOOK_ACT, events=first, horizon=with_b[max(with_b)] * 3)
        print("egg after the first merge: %s (every %g s, no bubbles)" % (fmt(first["second_egg"]), HOOK_ACT))
        coins, waits = after_guide(t)
        print("after the guide: %.0f coins; %d eggs in its first %d minutes, the longest wait %s"
              % (coins, len(waits), AFTER_GUIDE_MINUTES, fmt(max(waits))))
        print("level  with bubbles  quick-buy only  every %gs, no bubbles" % HOOK_ACT)
        for level in sorted(with_b):
            cols = [without.get(level), slow.get(level)]
            print("%5d  %12s  %14s  %21s" % ((level, fmt(with_b[level])) +
                                             tuple(fmt(c) if c is not None else "-" for c in cols)))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
