#pragma once

#include "CoreMinimal.h"

// The words of the Game Pack that mean something to the rules. They are names, so a pack's "Cone" is `Cone`;
// any other word matches nothing.
namespace RpgVocabulary
{
// Ability shapes
extern const FName MeleeArc;
extern const FName Projectile;
extern const FName Cone;
extern const FName AreaCircle;
extern const FName Dash;
extern const FName SelfBuff;
extern const FName Summon;

// Self effects; haste and armor_up are timed-effect kinds as well.
extern const FName Heal;
extern const FName Shield;
extern const FName Haste;
extern const FName ArmorUp;

// Hit effects and timed-effect kinds
extern const FName Knockback;
extern const FName Lifesteal;
extern const FName Burn;
extern const FName Poison;
extern const FName Slow;
extern const FName Stun;

// Enemy behaviours
extern const FName RangedKiter;
extern const FName Caster;
extern const FName Swarm;
extern const FName MeleeSkirmisher;
extern const FName Boss;
extern const FName MeleeBrute;

// Item slots
extern const FName MainHand;
extern const FName Consumable;

// Objective kinds
extern const FName Kill;
extern const FName GoTo;
extern const FName Talk;

// The inventory panel's two columns of equipment slots, in display order.
extern const TArray<FName> ArmorSlots;
extern const TArray<FName> JewelryAndWeaponSlots;

// heal, shield, haste and armor_up: the effects an ability gives its caster, never its target.
bool IsSelfEffect(FName Type);
} // namespace RpgVocabulary
