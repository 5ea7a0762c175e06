/*
 * Defines the FName constants that other code compares data with, such as the ability shapes
 * tested by the telegraphs, along with the log category.
 */
#include "RpgVocabulary.h"

#include "Quenmire.h"

DEFINE_LOG_CATEGORY(LogQuenmire);

namespace RpgVocabulary
{
const FName MeleeArc("melee_arc");
const FName Projectile("projectile");
const FName Cone("cone");
const FName AreaCircle("area_circle");
const FName Dash("dash");
const FName SelfBuff("self_buff");
const FName Summon("summon");

const FName Heal("heal");
const FName Shield("shield");
const FName Haste("haste");
const FName ArmorUp("armor_up");

const FName Knockback("knockback");
const FName Lifesteal("lifesteal");
const FName Burn("burn");
const FName Poison("poison");
const FName Slow("slow");
const FName Stun("stun");

const FName RangedKiter("ranged_kiter");
const FName Caster("caster");
const FName Swarm("swarm");
const FName MeleeSkirmisher("melee_skirmisher");
const FName Boss("boss");
const FName MeleeBrute("melee_brute");

const FName MainHand("main_hand");
const FName Consumable("consumable");

const FName Kill("kill");
const FName GoTo("go_to");
const FName Talk("talk");

const TArray<FName> ArmorSlots = {FName("head"), FName("chest"), FName("hands"), FName("legs"), FName("feet")};
// MainHand must be defined above this line: objects in one file are initialised in order, so an
// earlier use would copy an empty name.
const TArray<FName> JewelryAndWeaponSlots = {MainHand, FName("off_hand"), FName("ring"), FName("amulet")};

// The four names defined together above; any other name, Lifesteal and the empty name included,
// gives false.
bool IsSelfEffect(FName Type)
{
	return Type == Heal || Type == Shield || Type == Haste || Type == ArmorUp;
}
} // namespace RpgVocabulary
