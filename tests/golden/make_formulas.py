#!/usr/bin/env python3
"""Writes formulas.json: expected results of the six balance formulas.

The formulas here are written from their prose description alone, not from
the game's C++ code, so the game's built-in check holds the two against each
other.  Run it from anywhere; it writes formulas.json beside itself.

    python3 tests/golden/make_formulas.py          # rewrite the file
    python3 tests/golden/make_formulas.py --check  # fail if the file is stale
"""

import json
import math
import os
import sys

# Expected values are rounded to this many decimals; the game compares
# doubles within 0.0001, so this only hides binary noise such as
# 22.799999999999997.
DECIMALS = 6

CAST_SHAPES = ("melee_arc", "projectile", "cone", "area_circle")


def level_of(value):
    """Levels enter every formula as 32-bit integers truncated toward zero."""
    return int(math.trunc(value))


def stat_at_level(base, growth, level):
    return base + float(level_of(level) - 1) * growth


def ability_power(base_power, power_per_level, level, weapon_damage, primary_stat):
    if not base_power > 0:
        return 0.0
    total = float(level_of(level) - 1) * power_per_level + base_power + weapon_damage
    factor = primary_stat * 0.01 + 1
    return total * factor


def mitigation(armor, attacker_level):
    denominator = float(level_of(attacker_level) * 10) + armor + 50
    # The project's decision for the case the rule leaves open: no share of
    # the damage is removed when the denominator is zero or below.
    if denominator <= 0:
        return 0.0
    return armor / denominator


def round_half_even_with_slack(x):
    whole = math.trunc(x)
    fraction = x - whole
    if abs(fraction - 0.5) <= 1e-8:
        fraction = 0.5
    elif abs(fraction + 0.5) <= 1e-8:
        fraction = -0.5
    if fraction == 0.5 or fraction == -0.5:
        # An exact half goes to the even neighbour.
        step = 1 if fraction > 0 else -1
        return whole if whole % 2 == 0 else whole + step
    return round(whole + fraction)


def xp_to_next(level):
    x = math.pow(float(level_of(level)), 1.6) * 100
    return int(round_half_even_with_slack(x))


def xp_for_kill(xp_base, enemy_level):
    paid = int(math.floor(xp_base * float(level_of(enemy_level))))
    return max(paid, 1)


def cast_time(shape, cooldown_s, cast_time_s):
    if cast_time_s >= 0:
        return cast_time_s
    # Shapes are names: compared without regard to the case of ASCII letters.
    if shape.lower() in CAST_SHAPES and cooldown_s >= 8:
        return 1.0
    return 0.0


def tidy(value):
    value = round(value, DECIMALS)
    if value == int(value) and abs(value) < 2 ** 53:
        return int(value)
    return value


def case(result, **inputs):
    """One case; keys in the order the game reads them, result first."""
    out = {"result": result}
    out.update(inputs)
    return out


def stat_cases():
    rows = [
        # base, growth, level
        (100, 10, 1),      # level 1 is the base itself
        (100, 10, 5),
        (100, 10, 0),      # one growth below the base
        (100, 10, -2),
        (50, -2.5, 4),     # negative growth lowers the stat
        (12.5, 1.75, 20),
        (160, 22, 3.9),    # fractional level truncated to 3
        (0, 0, 7),
        (30, 0.1, 11),
    ]
    return [case(tidy(stat_at_level(b, g, l)), level=l, growth=g, base=b) for b, g, l in rows]


def power_cases():
    rows = [
        # base_power, power_per_level, level, weapon_damage, primary_stat
        (10, 2, 3, 5, 20),        # 22.8
        (0, 2, 3, 50, 20),        # no base power: 0 whatever the weapon
        (-5, 2, 3, 50, 20),       # negative base power: 0
        (10, 2, 1, 0, 0),         # level 1 without weapon or stat
        (14, 2.2, 10, 20, 36.5),
        (5, 1, 0, 0, 0),          # level 0 takes one step off
        (10, 2, 3.7, 5, 20),      # fractional level truncated to 3
        (8, 1.5, 5, 0, -50),      # a negative primary stat halves the power
        (0.25, 0, 1, 0, 0),       # a tiny positive base still counts
    ]
    return [
        case(tidy(ability_power(bp, ppl, l, wd, ps)),
             weapon_damage=wd, primary_stat=ps, level=l, power_per_level=ppl, base_power=bp)
        for bp, ppl, l, wd, ps in rows
    ]


def mitigation_cases():
    rows = [
        # armor, attacker_level
        (60, 1),        # one half
        (0, 5),         # no armour, no reduction
        (150, 10),      # one half at level 10
        (100, 20),
        (10000, 1),     # approaches 1, never clamped
        (30, 0),
        (60, 1.9),      # fractional level truncated to 1
        (20, -3),       # negative level, positive denominator
        (-60, 1),       # denominator exactly zero
        (-100, 1),      # denominator below zero
    ]
    return [case(tidy(mitigation(a, l)), attacker_level=l, armor=a) for a, l in rows]


def xp_next_cases():
    levels = [1, 2, 3, 4, 0, 5, 10, 19, 20, 2.5]
    return [case(xp_to_next(l), level=l) for l in levels]


def xp_kill_cases():
    rows = [
        # xp_base, enemy_level
        (0.4, 2),     # floor of 0.8 is 0, raised to 1
        (2.5, 3),     # 7
        (0, 10),      # nothing earned still pays 1
        (-5, 3),      # negative base still pays 1
        (10, 5),
        (3.3, 3),     # 9.9 rounds down
        (5, 0),
        (5, 2.9),     # fractional level truncated to 2
        (1, 1),
        (12, 20),
    ]
    return [case(xp_for_kill(b, l), enemy_level=l, xp_base=b) for b, l in rows]


def cast_cases():
    rows = [
        # shape, cooldown_s, cast_time_s
        ("cone", 30, 0),            # an explicit 0 wins
        ("Cone", 8, -1),            # cooldown exactly 8, any case
        ("cone", 7.99, -1),
        ("dash", 20, -1),
        ("cone", 3, 2.5),           # explicit cast time, any shape
        ("summon", 5, 2.5),
        ("melee_arc", 8, -1),
        ("projectile", 12, -1),
        ("area_circle", 9, -1),
        ("AREA_CIRCLE", 100, -0.5),
        ("self_buff", 30, -1),
        ("summon", 60, -1),
        ("whirlwind", 20, -1),      # an unknown shape derives nothing
        ("projectile", 0, -1),
        ("", 10, -1),
        ("melee_arc", 30, 0.75),
    ]
    return [
        case(tidy(cast_time(s, cd, ct)), cast_time_s=ct, cooldown_s=cd, shape=s)
        for s, cd, ct in rows
    ]


def build():
    return {
        "stat_at_level": stat_cases(),
        "ability_power": power_cases(),
        "mitigation": mitigation_cases(),
        "xp_to_next": xp_next_cases(),
        "xp_for_kill": xp_kill_cases(),
        "cast_time": cast_cases(),
    }


def self_check(doc):
    """The worked values every reader of the rules can check by hand."""
    def results(key):
        return [c["result"] for c in doc[key]]

    assert results("ability_power")[0] == 22.8
    assert results("mitigation")[0] == 0.5
    assert results("xp_to_next")[:4] == [100, 303, 580, 919]
    assert results("xp_for_kill")[:2] == [1, 7]
    assert results("cast_time")[:5] == [0, 1, 0, 0, 2.5]
    # Whole levels never land within 1e-8 of a half, so the tie rule has no
    # reachable case in the file; check the rounding helper directly.
    assert round_half_even_with_slack(2.5) == 2
    assert round_half_even_with_slack(3.5) == 4
    assert round_half_even_with_slack(-2.5) == -2
    assert round_half_even_with_slack(2.500000001) == 2
    assert round_half_even_with_slack(303.1433) == 303
    for key, cases in doc.items():
        assert cases, key


def render(doc):
    return json.dumps(doc, indent=2) + "\n"


def main(argv):
    doc = build()
    self_check(doc)
    text = render(doc)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "formulas.json")
    if "--check" in argv:
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except OSError as err:
            print(f"{path}: {err.strerror}", file=sys.stderr)
            return 1
        if current != text:
            print(f"{path} is out of date; run {os.path.basename(__file__)}", file=sys.stderr)
            return 1
        return 0
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
