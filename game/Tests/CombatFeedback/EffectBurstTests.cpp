/*
 * Checks the particle bursts shown for abilities. SpawnEffectBurst makes one actor whose gravity
 * and material follow the ability, AddParticle fills it, and the RpgEffects functions choose the
 * number and layout for an area, trail, burst or aura. While ticking, the actor moves its
 * particles and rebuilds camera-facing quads; once RebuildParticles returns false the next tick
 * removes it, which also happens when there is no camera. The tests therefore read particles right
 * after the call, or use a world with a player when time must pass. PlayFx reaches the same
 * functions from a received record through the local pack.
 */
#include "../Characters/PngFile.h"
#include "Components/ProceduralMeshComponent.h"
#include "Engine/Player.h"
#include "Engine/Texture2D.h"
#include "FeedbackTestWorld.h"
#include "GameFramework/PlayerController.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "RpgEffectBurst.h"
#include "RpgGameState.h"
#include "RpgPackSubsystem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The default id has no picture in a world without a loaded pack, so such bursts use the coloured
// speck.
FRpgAbilityDef Ability(const char* DamageType, const char* Id = "fire_bolt")
{
	FRpgAbilityDef Def;
	Def.Id = FName(Id);
	Def.DamageType = FName(DamageType);
	Def.Shape = FName("projectile");
	return Def;
}

// Collects the bursts among all actors of the world, in spawn order.
TArray<ARpgEffectBurst*> Bursts(const UWorld* World)
{
	TArray<ARpgEffectBurst*> Out;
	for (AActor* Actor : World->GetActorsInSpawnOrder())
	{
		if (ARpgEffectBurst* Burst = Cast<ARpgEffectBurst>(Actor))
		{
			Out.Add(Burst);
		}
	}
	return Out;
}

// Returns null unless there is exactly one burst, so callers assert the result before using it. A
// test that plays several effects in one world has to destroy the previous burst first.
ARpgEffectBurst* OnlyBurst(const UWorld* World)
{
	TArray<ARpgEffectBurst*> All = Bursts(World);
	EXPECT_EQ(All.Num(), 1);
	return All.Num() == 1 ? All[0] : nullptr;
}

// A world whose player 0 has a camera (at the world origin), so bursts have something to face.
struct FViewedWorld : FFeedbackTestWorld
{
	explicit FViewedWorld(ENetMode Mode = NM_Standalone) : FFeedbackTestWorld(Mode)
	{
		// The controller stands at the origin and gets a local player, which is what makes it a
		// viewpoint. Tests that tick a burst need this, because without a camera it would be gone
		// after the first tick.
		APlayerController* Controller = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator());
		Controller->SetPlayer(NewObject<ULocalPlayer>(GameInstance.get()));
	}
};

const FVector Spot(800.0, 300.0, 120.0);
} // namespace

TEST(EffectBursts, DamageTypeColors)
{
	// Case does not matter, and an unknown type or the empty name gives white.
	const std::pair<const char*, FColor> Cases[] = {
		{"physical", FColor(220, 220, 220)}, {"fire", FColor(255, 110, 20)}, {"FIRE", FColor(255, 110, 20)},
		{"frost", FColor(120, 200, 255)}, {"lightning", FColor(255, 255, 90)}, {"poison", FColor(90, 220, 60)},
		{"holy", FColor(255, 230, 150)}, {"shadow", FColor(170, 80, 230)}, {"arcane", FColor::White}, {"", FColor::White},
	};
	for (const auto& [Type, Color] : Cases)
	{
		EXPECT_EQ(DamageTypeColor(FName(Type)), Color) << Type;
	}
	// The last argument scales the three colour channels but not alpha: 0.5 × 2 = 1, 0.25 × 2 =
	// 0.5, and alpha stays 1.
	EXPECT_EQ(ScaledLinearColor(0.5f, 0.25f, 0.0f, 2.0f), FLinearColor(1.0f, 0.5f, 0.0f, 1.0f));
}

TEST(EffectBursts, GravityAndSpeckColourByDamageType)
{
	// Positive gravity pulls down and negative lifts. A type that is not listed, such as the empty
	// name, falls like physical.
	const std::pair<const char*, float> Cases[] = {{"fire", -180.0f}, {"Holy", -180.0f}, {"shadow", -180.0f}, {"lightning", 0.0f}, {"physical", 450.0f}, {"frost", 450.0f}, {"", 450.0f}};
	for (const auto& [Type, Gravity] : Cases)
	{
		SCOPED_TRACE(Type);
		FFeedbackTestWorld World;
		ARpgEffectBurst* Burst = SpawnEffectBurst(World.Get(), Ability(Type), Spot);
		ASSERT_TRUE(Burst);
		EXPECT_EQ(Burst->Gravity, Gravity);
		// The life span bounds the actor's time in the world even if its particles never report
		// that they are done.
		EXPECT_FLOAT_EQ(Burst->GetLifeSpan(), 4.0f);
		EXPECT_EQ(Burst->GetActorLocation(), Spot);
		// No effect picture: a speck of the damage type's colour, through the sRGB curve.
		FLinearColor Color;
		const UMaterialInterface* Material = Burst->Mesh->GetMaterial(0);
		ASSERT_TRUE(Material);
		ASSERT_TRUE(Material->GetVectorParameterValue("Color", Color));
		EXPECT_EQ(Color, FLinearColor(DamageTypeColor(FName(Type))));
	}
	FFeedbackTestWorld Server(NM_DedicatedServer);
	// Callers have to expect null from a spawn: a dedicated server shows nothing, and a null world
	// has no place for an actor.
	EXPECT_EQ(SpawnEffectBurst(Server.Get(), Ability("fire"), Spot), nullptr);
	EXPECT_EQ(SpawnEffectBurst(nullptr, Ability("fire"), Spot), nullptr);
}

TEST(EffectBursts, OrangeSpeckIsTheLinearFireColour)
{
	// The byte 110 is 0.431 of 255, but the sRGB curve takes it to about 0.156, and 20 goes from
	// 0.078 to 0.007. Dividing by 255 alone would fail here.
	const FLinearColor Fire(DamageTypeColor(FName("fire")));
	EXPECT_NEAR(Fire.R, 1.0f, 1e-6f);
	EXPECT_NEAR(Fire.G, 0.1556f, 1e-3f);
	EXPECT_NEAR(Fire.B, 0.0070f, 1e-3f);
	EXPECT_EQ(Fire.A, 1.0f);
}

TEST(EffectBursts, ParticleCounts)
{
	// Play is a stored call so that one loop can run effects with different arguments. The lambdas
	// capture Def and X by reference and so must not outlive this test.
	struct FCase
	{
		const char* Name;
		std::function<void(UWorld*)> Play;
		int32 Count;
	};
	const FRpgAbilityDef Def = Ability("physical");
	const FVector X(1.0, 0.0, 0.0);
	// The expected numbers show the limits as well as the sizes: a trail of 100 gives 4 and one of
	// 3000 gives 24, while a large area and a large burst stop at 48. A request for two billion
	// must end there too, without looping that often.
	const FCase Cases[] = {
		{"area r300 full disc", [&](UWorld* W) { RpgEffects::AreaEffect(W, Def, Spot, X, 300.0f, 180.0f); }, 23},
		{"area r150 cone", [&](UWorld* W) { RpgEffects::AreaEffect(W, Def, Spot, X, 150.0f, 50.0f); }, 10},
		{"area r1000", [&](UWorld* W) { RpgEffects::AreaEffect(W, Def, Spot, X, 1000.0f, 180.0f); }, 48},
		{"area r300 thin lane", [&](UWorld* W) { RpgEffects::AreaEffect(W, Def, Spot, X, 300.0f, 3.0f); }, 10},
		{"trail of 100", [&](UWorld* W) { RpgEffects::TrailEffect(W, Def, Spot, Spot + FVector(100.0, 0.0, 0.0)); }, 4},
		{"trail of 3000", [&](UWorld* W) { RpgEffects::TrailEffect(W, Def, Spot, Spot + FVector(0.0, 3000.0, 0.0)); }, 24},
		{"trail of 630", [&](UWorld* W) { RpgEffects::TrailEffect(W, Def, Spot, Spot + FVector(0.0, 0.0, 630.0)); }, 11},
		{"burst of 10", [&](UWorld* W) { RpgEffects::BurstEffect(W, Def, Spot, 10); }, 10},
		{"burst of 60", [&](UWorld* W) { RpgEffects::BurstEffect(W, Def, Spot, 60); }, 48},
		{"huge burst", [&](UWorld* W) { RpgEffects::BurstEffect(W, Def, Spot, 2000000000); }, 48},
		{"aura", [&](UWorld* W) { RpgEffects::AuraEffect(W, Def, Spot, 70.0f); }, 14},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A fresh world per case, so that the one burst found is the one just played.
		FFeedbackTestWorld World;
		Case.Play(World.Get());
		ARpgEffectBurst* Burst = OnlyBurst(World.Get());
		ASSERT_TRUE(Burst);
		EXPECT_EQ(Burst->Particles.Num(), Case.Count);
	}
}

TEST(EffectBursts, ShapesOfTheEffects)
{
	FFeedbackTestWorld World;
	const FRpgAbilityDef Def = Ability("frost");

	// An area: particles over the sector between a fifth of the radius and the rim, just above the
	// ground (here the centre's height), spreading out over 0.15 seconds.
	RpgEffects::AreaEffect(World.Get(), Def, Spot, FVector(0.0, 2.0, 5.0), 400.0f, 50.0f);
	// The facing passed above was (0, 2, 5), neither flat nor of unit length. Its height and
	// length must drop out, leaving +Y as the middle of the sector.
	ARpgEffectBurst* Area = OnlyBurst(World.Get());
	ASSERT_TRUE(Area);
	for (const FRpgParticle& P : Area->Particles)
	{
		// The height is removed first, so that distance and angle are measured on the ground
		// plane.
		const FVector Flat = FVector(P.Position.X - Spot.X, P.Position.Y - Spot.Y, 0.0);
		// A fifth of 400 is 80, so no particle starts close to the centre.
		EXPECT_GE(Flat.Size(), 0.2 * 400.0 - 1e-3);
		EXPECT_LE(Flat.Size(), 400.0 + 1e-3);
		// The facing is +Y, so the Y part of the unit vector is the cosine of the angle from it.
		// The clamp keeps a rounding error just above 1 from turning acos into NaN.
		const double Off = FMath::RadiansToDegrees(std::acos(FMath::Clamp(Flat.GetSafeNormal().Y, -1.0, 1.0)));
		EXPECT_LE(Off, 50.0 + 1e-3) << "within the half angle of the facing";
		EXPECT_DOUBLE_EQ(P.Position.Z, Spot.Z + 25.0);
		EXPECT_GE(P.Delay, 0.0f);
		EXPECT_LE(P.Delay, 0.15f + 1e-6f);
		EXPECT_GE(P.Velocity.Z, 250.0);
	}
	// Removed before the next effect, as OnlyBurst accepts a single burst.
	Area->Destroy();

	// An aura: fourteen particles on the ring, below to just above the centre, rising.
	RpgEffects::AuraEffect(World.Get(), Def, Spot, 70.0f);
	ARpgEffectBurst* Aura = OnlyBurst(World.Get());
	ASSERT_TRUE(Aura);
	// The aura sets its own gravity in place of the 450 that frost has from the spawn, so it rises
	// whatever the damage type.
	EXPECT_EQ(Aura->Gravity, -100.0f);
	for (const FRpgParticle& P : Aura->Particles)
	{
		EXPECT_NEAR(FVector(P.Position.X - Spot.X, P.Position.Y - Spot.Y, 0.0).Size(), 70.0, 1e-3);
		EXPECT_GE(P.Position.Z, Spot.Z - 80.0);
		EXPECT_LE(P.Position.Z, Spot.Z + 20.0);
		EXPECT_LE(P.Delay, 0.3f);
	}
	Aura->Destroy();

	// A trail: along the line, drawn from start to end over 0.2 seconds.
	const FVector To = Spot + FVector(600.0, 0.0, 0.0);
	RpgEffects::TrailEffect(World.Get(), Def, Spot, To);
	ARpgEffectBurst* Trail = OnlyBurst(World.Get());
	ASSERT_TRUE(Trail);
	EXPECT_EQ(Trail->GetActorLocation(), Spot);
	// Starts below zero so that a first particle without any delay still passes the strict
	// comparison.
	float LastDelay = -1.0f;
	for (const FRpgParticle& P : Trail->Particles)
	{
		// Particles may lie up to 15 units off the line's ends.
		EXPECT_GE(P.Position.X, Spot.X - 15.0);
		EXPECT_LE(P.Position.X, To.X + 15.0);
		EXPECT_NEAR(P.Velocity.Size(), 60.0, 1e-3);
		// Delays rise strictly in array order, which is what makes the trail run from start to
		// end.
		EXPECT_GT(P.Delay, LastDelay);
		EXPECT_LE(P.Delay, 0.2f);
		LastDelay = P.Delay;
	}
}

TEST(EffectBursts, AddParticleVariesSizeLifeAndSpinAndCapsAt48)
{
	FFeedbackTestWorld World;
	ARpgEffectBurst* Burst = SpawnEffectBurst(World.Get(), Ability("physical"), Spot);
	ASSERT_TRUE(Burst);
	for (int32 i = 0; i < 60; ++i)
	{
		// Velocity and delay are kept as given, while size varies by 30 percent (30 gives 21 to
		// 39) and lifetime by 20 percent (0.5 gives 0.4 to 0.6).
		Burst->AddParticle(Spot, FVector(1.0, 2.0, 3.0), 30.0f, 0.5f, 0.25f);
	}
	// The last 12 of the 60 calls add nothing; the limit sits in AddParticle itself, so it holds
	// for whoever calls it.
	ASSERT_EQ(Burst->Particles.Num(), 48);
	for (const FRpgParticle& P : Burst->Particles)
	{
		EXPECT_EQ(P.Velocity, FVector(1.0, 2.0, 3.0));
		EXPECT_EQ(P.Delay, 0.25f);
		EXPECT_GE(P.Size, 21.0f - 1e-4f);
		EXPECT_LE(P.Size, 39.0f + 1e-4f);
		EXPECT_GE(P.Lifetime, 0.4f - 1e-6f);
		EXPECT_LE(P.Lifetime, 0.6f + 1e-6f);
		EXPECT_GE(P.Rotation, 0.0f);
		EXPECT_LE(P.Rotation, 360.0f);
		EXPECT_GE(P.Spin, -180.0f);
		EXPECT_LE(P.Spin, 180.0f);
	}
}

// Fire rises, lightning floats, physical falls; drag slows every particle.
TEST(EffectBursts, ParticlesMoveByDamageType)
{
	const std::pair<const char*, int> Cases[] = {{"fire", 1}, {"lightning", 0}, {"physical", -1}};
	for (const auto& [Type, Sign] : Cases)
	{
		SCOPED_TRACE(Type);
		FViewedWorld World;
		ARpgEffectBurst* Burst = SpawnEffectBurst(World.Get(), Ability(Type), Spot);
		ASSERT_TRUE(Burst);
		// Even at the shortest variation a life of 2 s is 1.6 s, well beyond the 0.3 s ticked
		// below, so the particle is still there to be read.
		Burst->AddParticle(Spot, FVector(100.0, 0.0, 0.0), 30.0f, 2.0f, 0.0f);
		World.Tick(0.1f, 3);
		ASSERT_EQ(Bursts(World.Get()).Num(), 1);
		const FRpgParticle& P = Burst->Particles[0];
		EXPECT_LT(P.Velocity.X, 100.0);
		EXPECT_GT(P.Position.X, Spot.X);
		if (Sign == 0)
		{
			// Exact equality is possible because neither the velocity nor gravity has a vertical
			// part.
			EXPECT_EQ(P.Position.Z, Spot.Z);
		}
		else
		{
			EXPECT_EQ(P.Position.Z > Spot.Z ? 1 : -1, Sign);
		}
	}
}

// Each live particle is one double-sided quad facing the camera; the burst goes once all are done.
TEST(EffectBursts, QuadsFaceTheCameraAndTheBurstEndsWithItsParticles)
{
	FViewedWorld World;
	ARpgEffectBurst* Burst = SpawnEffectBurst(World.Get(), Ability("physical"), Spot);
	ASSERT_TRUE(Burst);
	// With no gravity and no velocity the particles stay put, so positions can be compared with
	// fixed numbers.
	Burst->Gravity = 0.0f;
	Burst->AddParticle(Spot + FVector(0.0, 0.0, 50.0), FVector::ZeroVector, 30.0f, 1.0f, 0.0f);
	Burst->AddParticle(Spot, FVector::ZeroVector, 30.0f, 0.5f, 1.0f);
	// AddParticle varied the lifetimes at random; setting them again makes the end times exact,
	// 1.0 s for the first and 1.0 + 0.5 = 1.5 s for the delayed one.
	Burst->Particles[0].Lifetime = 1.0f;
	Burst->Particles[1].Lifetime = 0.5f;
	// Age is set by hand and the mesh rebuilt directly, so no tick moves or removes anything in
	// between.
	Burst->Age = 0.15f;
	ASSERT_TRUE(Burst->RebuildParticles());

	const FProcMeshSection* Quads = Burst->Mesh->GetProcMeshSection(0);
	ASSERT_TRUE(Quads);
	ASSERT_EQ(Quads->Vertices.Num(), 4) << "the delayed particle is not shown yet";
	// Twelve indices are four triangles: two for the front and two for the back.
	EXPECT_EQ(Quads->Triangles.Num(), 12);
	EXPECT_EQ(Quads->UV0.Num(), 4);
	// The camera is at the world origin, so the quad's normal must point from the particle's world
	// position to zero.
	const FVector Toward = (FVector::ZeroVector - (Spot + FVector(0.0, 0.0, 50.0))).GetSafeNormal();
	for (const FVector& Normal : Quads->Normals)
	{
		EXPECT_NEAR((Normal - Toward).Size(), 0.0, 1e-6);
	}
	// At 15% of its life the quad is at its full width: half-size = size × 0.5.
	const double Width = (Quads->Vertices[1] - Quads->Vertices[0]).Size();
	EXPECT_NEAR(Width, Burst->Particles[0].Size, 1e-3);
	// Vertices 0 and 3 are opposite corners, so their midpoint is the quad's centre.
	const FVector Middle = (Quads->Vertices[0] + Quads->Vertices[3]) * 0.5;
	EXPECT_NEAR((Middle - FVector(0.0, 0.0, 50.0)).Size(), 0.0, 1e-3) << "relative to the burst";

	// The first is done at 1 s; the delayed one keeps the burst until 1.5 s.
	Burst->Age = 1.2f;
	EXPECT_TRUE(Burst->RebuildParticles());
	// Going back to 1.0 s hits the moment where the first particle ends and the second begins. The
	// second has no size yet but still counts as alive, or the burst would be removed before
	// showing it.
	Burst->Age = 1.0f;
	EXPECT_TRUE(Burst->RebuildParticles()) << "the delayed particle has appeared with size 0";
	Burst->Age = 1.5f;
	// The end time itself counts as finished.
	EXPECT_FALSE(Burst->RebuildParticles());
	// A missing section and an empty one are both fine; what matters is that no quad is left.
	EXPECT_EQ(Burst->Mesh->GetProcMeshSection(0) ? Burst->Mesh->GetProcMeshSection(0)->Vertices.Num() : 0, 0);

	// A weak pointer is used because the tick destroys the actor, and a plain one could not tell.
	TWeakObjectPtr<ARpgEffectBurst> Weak = Burst;
	World.Tick(0.1f);
	EXPECT_FALSE(Weak.IsValid());
}

TEST(EffectBursts, WithoutACameraTheBurstGoesAtOnce)
{
	FFeedbackTestWorld World;
	RpgEffects::BurstEffect(World.Get(), Ability("fire"), Spot, 8);
	TWeakObjectPtr<ARpgEffectBurst> Burst = OnlyBurst(World.Get());
	ASSERT_TRUE(Burst.IsValid());
	// False although all eight particles are still young: without a viewpoint there is nothing to
	// face, and the burst is treated as finished.
	EXPECT_FALSE(Burst->RebuildParticles());
	World.Tick(0.01f);
	EXPECT_FALSE(Burst.IsValid());
}

// Standalone, a listen server without the game state, and a client each play an effect once here; a
// dedicated server never makes a burst.
TEST(EffectBursts, EachCopyPlaysOnceLocallyAndADedicatedServerNever)
{
	for (ENetMode Mode : {NM_Standalone, NM_ListenServer, NM_Client})
	{
		SCOPED_TRACE(static_cast<int32>(Mode));
		FFeedbackTestWorld World(Mode);
		RpgEffects::BurstEffect(World.Get(), Ability("fire"), Spot, 6);
		RpgEffects::AuraEffect(World.Get(), Ability("holy"), Spot, 70.0f);
		// Two effects give two bursts; more would mean an effect was both played here and played
		// again as a received one.
		EXPECT_EQ(Bursts(World.Get()).Num(), 2);
	}
	FFeedbackTestWorld Server(NM_DedicatedServer);
	RpgEffects::BurstEffect(Server.Get(), Ability("fire"), Spot, 6);
	RpgEffects::AreaEffect(Server.Get(), Ability("fire"), Spot, FVector(1.0, 0.0, 0.0), 300.0f, 180.0f);
	RpgEffects::TrailEffect(Server.Get(), Ability("fire"), Spot, Spot * 2.0);
	RpgEffects::AuraEffect(Server.Get(), Ability("fire"), Spot, 70.0f);
	// Counts all actors, not just bursts, so a helper actor left behind would fail as well.
	EXPECT_EQ(Server.Get()->GetNumActors(), 0);
	RpgEffects::BurstEffect(nullptr, Ability("fire"), Spot, 6);
}

// A received effect is played here with the ability of the local pack; an unknown ability plays nothing.
TEST(EffectBursts, PlayFxUsesTheLocalPackAbility)
{
	FFeedbackTestWorld World(NM_Client);
	URpgPackSubsystem* Packs = World.GameInstance->GetSubsystem<URpgPackSubsystem>();
	ASSERT_TRUE(Packs);
	// The pack is filled by hand. The index map must point at the record's place in Abilities,
	// here 0, because the lookup goes from id to index to record.
	Packs->Pack.Abilities.Add(Ability("lightning", "chain_spark"));
	Packs->AbilityIndexById.Add(FName("chain_spark"), 0);

	FRpgFx Fx;
	// Written in another case than the pack's id, and still found.
	Fx.AbilityId = FName("Chain_Spark");
	Fx.Kind = ERpgFxKind::Burst;
	Fx.A = Spot;
	Fx.Count = 5;
	RpgEffects::PlayFx(World.Get(), Fx);
	ARpgEffectBurst* Burst = OnlyBurst(World.Get());
	ASSERT_TRUE(Burst);
	EXPECT_EQ(Burst->Particles.Num(), 5);
	EXPECT_EQ(Burst->Gravity, 0.0f) << "lightning, from the pack's record";
	// Playing must leave the replay depth as it was, or later effects raised here would be taken
	// for replayed ones.
	EXPECT_EQ(GetMulticastReplayDepth(World.Get()), 0);
	Burst->Destroy();

	// The record is reused, and the kind decides what its fields mean: for a trail, B is the end
	// point, here 3000 units away, which gives 24 particles.
	Fx.Kind = ERpgFxKind::Trail;
	Fx.B = Spot + FVector(3000.0, 0.0, 0.0);
	RpgEffects::PlayFx(World.Get(), Fx);
	Burst = OnlyBurst(World.Get());
	ASSERT_TRUE(Burst);
	EXPECT_EQ(Burst->Particles.Num(), 24);
	Burst->Destroy();

	Fx.Kind = ERpgFxKind::Area;
	// For an area, B is the facing instead of a point. Radius 300 over the full circle gives 23,
	// the same as calling AreaEffect directly.
	Fx.B = FVector(1.0, 0.0, 0.0);
	Fx.Radius = 300.0f;
	Fx.HalfAngle = 180.0f;
	RpgEffects::PlayFx(World.Get(), Fx);
	Burst = OnlyBurst(World.Get());
	ASSERT_TRUE(Burst);
	EXPECT_EQ(Burst->Particles.Num(), 23);
	Burst->Destroy();

	// Three calls that must play nothing: an unknown ability, a known one with a kind outside the
	// enum, and a null world.
	Fx.AbilityId = FName("no_such_ability");
	RpgEffects::PlayFx(World.Get(), Fx);
	Fx.AbilityId = FName("chain_spark");
	Fx.Kind = static_cast<ERpgFxKind>(7);
	RpgEffects::PlayFx(World.Get(), Fx);
	RpgEffects::PlayFx(nullptr, Fx);
	EXPECT_EQ(Bursts(World.Get()).Num(), 0);
}

// An ability's picture comes from art/effects/<id>.png, found ignoring case; each path is read once, a
// miss included, and an id that would leave the folder finds nothing.
TEST(EffectBursts, EffectPicturesFromThePackAreReadOnce)
{
	// mkdtemp overwrites the X characters in place, so it needs a writable string of its own.
	std::string Template = (std::filesystem::temp_directory_path() / "bm-effects-XXXXXX").string();
	const std::filesystem::path Root = mkdtemp(Template.data());
	// The pictures differ in width, 4 against 2, which tells later which file was read.
	WriteFileBytes(Root / "art/effects/fire_bolt.png", MakeSolidPng(4, 4, 250, 90, 10, 255));
	WriteFileBytes(Root / "art/effects/Ice_Shard.PNG", MakeSolidPng(2, 2, 10, 90, 250, 255));
	// This file really exists one folder up, so a lookup that followed "../" would find it and
	// fail the test.
	WriteFileBytes(Root / "art/outside_effects.png", MakeSolidPng(2, 2, 10, 90, 250, 255));
	{
		// The inner block ends the world before the folder is deleted.
		FFeedbackTestWorld World;
		URpgPackSubsystem* Packs = World.GameInstance->GetSubsystem<URpgPackSubsystem>();
		Packs->PackDirectory = FString(Root.c_str());
		// Asked before the pack is loaded, this must not be stored as a miss, since the same id
		// has to be found once bLoaded is set.
		EXPECT_EQ(GetEffectPicture(World.Get(), "fire_bolt"), nullptr) << "no loaded pack";
		Packs->bLoaded = true;

		UTexture2D* Fire = GetEffectPicture(World.Get(), "fire_bolt");
		ASSERT_NE(Fire, nullptr);
		EXPECT_EQ(Fire->GetSizeX(), 4);
		// The same pointer, not just an equal picture: a different spelling of the id reaches the
		// texture already read.
		EXPECT_EQ(GetEffectPicture(World.Get(), "FIRE_BOLT"), Fire);
		UTexture2D* Ice = GetEffectPicture(World.Get(), "ice_shard");
		ASSERT_NE(Ice, nullptr);
		EXPECT_EQ(Ice->GetSizeX(), 2);
		EXPECT_EQ(GetEffectPicture(World.Get(), "../outside_effects"), nullptr);
		EXPECT_EQ(GetEffectPicture(nullptr, "fire_bolt"), nullptr);

		// Pictures added while the game runs are not seen.
		EXPECT_EQ(GetEffectPicture(World.Get(), "late"), nullptr);
		WriteFileBytes(Root / "art/effects/late.png", MakeSolidPng(2, 2, 1, 2, 3, 255));
		// The file exists by now, but the earlier miss was remembered and the disk is not read
		// again.
		EXPECT_EQ(GetEffectPicture(World.Get(), "late"), nullptr);

		// The burst shows the picture; it stays after the burst is gone.
		ARpgEffectBurst* Burst = SpawnEffectBurst(World.Get(), Ability("fire", "fire_bolt"), Spot);
		ASSERT_TRUE(Burst);
		const auto* Material = Cast<UMaterialInstanceDynamic>(Burst->Mesh->GetMaterial(0));
		ASSERT_TRUE(Material);
		// With a picture the burst uses its picture material as parent, rather than the coloured
		// speck.
		EXPECT_EQ(Material->Parent, Burst->PictureMaterial);
		UTexture* Shown = nullptr;
		ASSERT_TRUE(Material->GetTextureParameterValue("SlateUI", Shown));
		EXPECT_EQ(Shown, Fire);
		Burst->Destroy();
		World.Tick(0.1f);
		UTexture2D* Again = GetEffectPicture(World.Get(), "fire_bolt");
		// The same texture is still usable after its burst was destroyed and the world ticked, so
		// it is kept alive by something other than the burst.
		ASSERT_EQ(Again, Fire);
		EXPECT_EQ(Again->GetSizeX(), 4);
	}
	std::error_code Ec;
	// The overload with an error code does not throw, so a failed clean-up cannot fail the test.
	std::filesystem::remove_all(Root, Ec);
}
