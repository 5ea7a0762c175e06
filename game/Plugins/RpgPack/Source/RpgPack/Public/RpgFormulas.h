#pragma once

#include "CoreMinimal.h"

// The balance formulas, shared with the content tool through tests/golden/formulas.json.
// Doubles throughout; levels are whole numbers.
namespace RpgFormulas
{
double StatAtLevel(double Base, double Growth, int32 Level);
double AbilityPower(double BasePower, double PowerPerLevel, int32 Level, double WeaponDamage, double PrimaryStat);
// The fraction of damage removed; 0 when the denominator is zero or below.
double Mitigation(double Armor, int32 AttackerLevel);
int32 XpToNext(int32 Level);
int32 XpForKill(double XpBase, int32 EnemyLevel);
double CastTime(FName Shape, double CooldownSeconds, double CastTimeSeconds);
} // namespace RpgFormulas
