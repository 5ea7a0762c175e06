/*
 * Checks how a fighter looks, walks and dies, and how picture files become shared textures. A test
 * writes pictures into a temporary pack folder, starts a game copy that reads from it, spawns
 * fighters there and looks at their components after a call or a tick. The folder is declared
 * before the copy, so it is destroyed after it and outlives everything that reads from it. Walking
 * speed is only checked after a tick, whereas cards, tints and deaths show as soon as the call
 * returns. Tables of cases build a fresh folder and copy for each row, so no row sees another's
 * cached pictures or effects.
 */
#include "Components/CapsuleComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/EngineAssets.h"
#include "Engine/GameInstance.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "PngFile.h"
#include "RpgCombatCharacter.h"
#include "RpgCombatComponent.h"
#include "RpgPackSubsystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

// Hands out a writable reference to the multiplier, so a client test can set the value as if it
// had arrived from a server, with no server running.
struct FRpgCombatTestAccess
{
	static float& NetSpeedMultiplier(URpgCombatComponent& C) { return C.NetSpeedMultiplier; }
};

namespace
{
// The base class is abstract and cannot be spawned, so the tests use this concrete subclass, which
// only records the deaths reported to it.
class ATestFighter : public ARpgCombatCharacter
{
	GENERATED_BODY(ATestFighter, ARpgCombatCharacter)

public:
	// Victim first, killer second, in the order of the calls; the killer is null for a death
	// nobody caused.
	TArray<std::pair<URpgCombatComponent*, URpgCombatComponent*>> Deaths;

protected:
	// The base handler is not called, so a death leaves nothing behind here but the recorded pair.
	void HandleDeath(URpgCombatComponent* Victim, URpgCombatComponent* Killer) override { Deaths.Add({Victim, Killer}); }
};

// A pack folder of its own; only its pictures matter here.
class FPicturePack
{
public:
	FPicturePack()
	{
		// mkdtemp replaces the X's in place, so it needs a writable buffer; Root takes its own
		// copy of the result before Template goes away.
		std::string Template = (std::filesystem::temp_directory_path() / "bm-chars-XXXXXX").string();
		Root = mkdtemp(Template.data());
	}
	~FPicturePack()
	{
		// With an error code remove_all reports a failure instead of throwing, and an exception
		// leaving a destructor would end the whole test run.
		std::error_code Ec;
		std::filesystem::remove_all(Root, Ec);
	}
	FString Dir() const { return FString(Root.c_str()); }
	FString PathOf(const std::string& Relative) const { return FString((Root / Relative).string()); }
	// The other channels are fixed, so the red value is what tells one picture from another once
	// it has become a texture.
	void Picture(const std::string& Relative, uint32 Width = 8, uint32 Height = 16, uint8 Red = 200) const { WriteFileBytes(Root / Relative, MakeSolidPng(Width, Height, Red, 10, 20, 255)); }
	// The file exists but lacks the PNG signature, so finding it succeeds and decoding it fails.
	void Garbage(const std::string& Relative) const { WriteFileBytes(Root / Relative, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}); }
	// A pair of standee pictures for Id under art/<Folder>.
	void Standee(const std::string& Folder, const std::string& Id, uint32 Width = 8, uint32 Height = 16) const
	{
		// Red 200 marks the front and 100 the back, which lets a test notice swapped faces. An
		// empty Folder puts the files directly under art.
		Picture("art/" + Folder + "/" + Id + "_front.png", Width, Height, 200);
		Picture("art/" + Folder + "/" + Id + "_back.png", Width, Height, 100);
	}

private:
	std::filesystem::path Root;
};

// One copy of the game playing the pack above in an empty world.
struct FCharacterCopy
{
	std::unique_ptr<UGameInstance> GameInstance;
	std::unique_ptr<UWorld> World;

	// Builds the copy in dependency order: game instance, its subsystems through Init, then the
	// world that points back to the instance.
	explicit FCharacterCopy(const FPicturePack& Pack, ENetMode Mode = NM_Standalone)
	{
		GameInstance.reset(NewObject<UGameInstance>());
		GameInstance->SetDedicatedServer(Mode == NM_DedicatedServer);
		GameInstance->Init();
		URpgPackSubsystem* Packs = GameInstance->GetSubsystem<URpgPackSubsystem>();
		// The pack is marked as loaded by hand because the folder holds no rules to parse.
		// SetStandee refuses to work while bLoaded is false, so without this no card would ever
		// appear.
		Packs->PackDirectory = Pack.Dir();
		Packs->bLoaded = true;
		World.reset(UWorld::CreateWorld(GameInstance.get(), Mode));
		World->BeginPlay();
	}
	~FCharacterCopy()
	{
		// The world was created with a raw pointer to the game instance, so it is cleaned up and
		// freed while the instance still exists.
		World->CleanupWorld();
		World.reset();
		GameInstance->Shutdown();
	}

	URpgPackSubsystem* Packs() const { return GameInstance->GetSubsystem<URpgPackSubsystem>(); }
	ATestFighter* Spawn()
	{
		ATestFighter* Fighter = World->SpawnActor<ATestFighter>(FVector::ZeroVector, FRotator::ZeroRotator);
		// A fatal ASSERT needs a function returning void, so a failed spawn is only recorded here
		// and the caller must check the returned pointer.
		EXPECT_NE(Fighter, nullptr);
		if (Fighter)
		{
			// The world has no ground, so with gravity on the fighter would fall for as long as
			// the test ticks.
			Fighter->GetCharacterMovement()->GravityScale = 0.0f;
		}
		return Fighter;
	}
	void Tick(float Delta = 1.0f / 30.0f, int32 Frames = 1)
	{
		for (int32 i = 0; i < Frames; ++i)
		{
			World->Tick(LEVELTICK_All, Delta);
		}
	}
};

// Returns the texture a card's face shows, or null when the section has no material or the
// material has no such texture parameter.
UTexture* SectionPicture(const ARpgCombatCharacter& Fighter, int32 Section)
{
	UTexture* Picture = nullptr;
	const UMaterialInterface* Material = Fighter.Standee->GetMaterial(Section);
	return Material && Material->GetTextureParameterValue("SlateUI", Picture) ? Picture : nullptr;
}

// The engine's cylinder is 100 units wide and high, so the scale fills the capsule exactly: 0.84 x
// 100 is twice the radius of 42, and 1.92 x 100 is twice the half-height of 96.
void ExpectPlainBody(const ARpgCombatCharacter& Fighter)
{
	EXPECT_FALSE(Fighter.Standee->IsVisible());
	EXPECT_TRUE(Fighter.Nose->IsVisible());
	EXPECT_EQ(Fighter.Body->GetRelativeLocation(), FVector::ZeroVector);
	EXPECT_EQ(Fighter.Body->GetRelativeScale3D(), FVector(0.84, 0.84, 1.92));
}

// In card mode the same cylinder becomes the base. Centred at -94 and 0.04 x 100 = 4 units thick,
// it reaches from -96, the bottom of the capsule, to -92, where the card begins.
void ExpectCard(const ARpgCombatCharacter& Fighter)
{
	EXPECT_TRUE(Fighter.Standee->IsVisible());
	EXPECT_FALSE(Fighter.Nose->IsVisible());
	// A disc 4 units thick under the card's foot.
	EXPECT_EQ(Fighter.Body->GetRelativeLocation(), FVector(0.0, 0.0, -94.0));
	EXPECT_EQ(Fighter.Body->GetRelativeScale3D(), FVector(0.84, 0.84, 0.04));
}
} // namespace

TEST(CombatCharacterTest, IsAbstractAndBuildsItsPlainBody)
{
	FPicturePack Pack;
	FCharacterCopy Copy(Pack);
	// Only its subclasses are made.
	EXPECT_EQ(ARpgCombatCharacter::StaticClass()->CreateDefaultInstance(), nullptr);
	// Spawning has to refuse the abstract class as well, not just the making of its default
	// object.
	EXPECT_EQ(Copy.World->SpawnActor(ARpgCombatCharacter::StaticClass()), nullptr);

	ATestFighter* Fighter = Copy.Spawn();
	ASSERT_NE(Fighter, nullptr);
	ASSERT_NE(Fighter->Combat, nullptr);
	EXPECT_EQ(Fighter->Combat->GetFName(), FName("Combat"));
	EXPECT_TRUE(Fighter->PrimaryActorTick.bCanEverTick);

	UCapsuleComponent* Capsule = Fighter->GetCapsuleComponent();
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleRadius(), 42.0f);
	EXPECT_FLOAT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 96.0f);
	// Comparing pointers works because LoadObject returns the asset already in memory when the
	// same path is asked for again.
	EXPECT_EQ(Fighter->Body->GetStaticMesh(), LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cylinder.Cylinder"));
	EXPECT_EQ(Fighter->Nose->GetStaticMesh(), LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
	EXPECT_EQ(Fighter->StandeeMaterial, LoadObject<UMaterialInterface>(nullptr, "/Engine/EngineMaterials/Widget3DPassThrough_Masked_OneSided.Widget3DPassThrough_Masked_OneSided"));
	ExpectPlainBody(*Fighter);
	// The cube is 0.3 x 100 = 30 units long around x = 45, so it spans 30 to 60 and sticks out of
	// the capsule's radius of 42, showing which way the fighter faces.
	EXPECT_EQ(Fighter->Nose->GetRelativeLocation(), FVector(45.0, 0.0, 50.0));
	EXPECT_EQ(Fighter->Nose->GetRelativeScale3D(), FVector(0.3, 0.2, 0.15));
	// Each part hangs from the capsule and not from another part, so flattening the body into a
	// disc moves neither the nose nor the card. Without collision, a change of looks cannot change
	// what the fighter bumps into.
	for (USceneComponent* Part : {static_cast<USceneComponent*>(Fighter->Body), static_cast<USceneComponent*>(Fighter->Nose), static_cast<USceneComponent*>(Fighter->Standee)})
	{
		EXPECT_EQ(Part->GetAttachParent(), Capsule);
		EXPECT_EQ(Cast<UPrimitiveComponent>(Part)->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
	}

	const UCharacterMovementComponent* Movement = Fighter->GetCharacterMovement();
	// Movement turns the fighter towards where it walks, at 720 degrees a second. The controller's
	// rotation must stay off on all three axes, or it would set the facing as well.
	EXPECT_TRUE(Movement->bOrientRotationToMovement);
	EXPECT_EQ(Movement->RotationRate, FRotator(0.0, 720.0, 0.0));
	EXPECT_FLOAT_EQ(Movement->MaxWalkSpeed, 600.0f);
	EXPECT_FALSE(Fighter->bUseControllerRotationPitch);
	EXPECT_FALSE(Fighter->bUseControllerRotationYaw);
	EXPECT_FALSE(Fighter->bUseControllerRotationRoll);
	// Without a name of its own, a fighter is shown under its actor name.
	EXPECT_EQ(Fighter->GetDisplayName(), Fighter->GetName());
}

TEST(CombatCharacterTest, WalkingSpeedFollowsTheSpeedMultiplier)
{
	struct FCase
	{
		const char* Name;
		float BaseWalkSpeed;
		std::function<void(URpgCombatComponent&)> Setup;
		float Expected;
	};
	// The expected speed is the base speed times the multiplier: a slow of 50 leaves 600 x 0.5 =
	// 300, and a slow of 25 on a base of 400 leaves 400 x 0.75 = 300. A stun stops the fighter
	// even with a magnitude of 0. Effects last ten seconds, far longer than the single frame
	// ticked.
	const FCase Cases[] = {
		{"unhindered", 600.0f, [](URpgCombatComponent&) {}, 600.0f},
		{"slowed by half", 600.0f, [](URpgCombatComponent& C) { C.AddTimedEffect("slow", 50.0f, 10.0f, nullptr); }, 300.0f},
		{"hasted by half", 600.0f, [](URpgCombatComponent& C) { C.AddTimedEffect("haste", 50.0f, 10.0f, nullptr); }, 900.0f},
		{"stunned", 600.0f, [](URpgCombatComponent& C) { C.AddTimedEffect("stun", 0.0f, 10.0f, nullptr); }, 0.0f},
		{"dead", 600.0f, [](URpgCombatComponent& C) { C.Die(nullptr); }, 0.0f},
		{"own base speed", 400.0f, [](URpgCombatComponent& C) { C.AddTimedEffect("slow", 25.0f, 10.0f, nullptr); }, 300.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FPicturePack Pack;
		FCharacterCopy Copy(Pack);
		ATestFighter* Fighter = Copy.Spawn();
		ASSERT_NE(Fighter, nullptr);
		// The base speed is changed after spawning, so the tick has to read it afresh instead of
		// relying on a value kept from the start.
		Fighter->BaseWalkSpeed = Case.BaseWalkSpeed;
		Case.Setup(*Fighter->Combat);
		Copy.Tick();
		EXPECT_FLOAT_EQ(Fighter->GetCharacterMovement()->MaxWalkSpeed, Case.Expected);
	}
}

TEST(CombatCharacterTest, ClientWalksAtTheReplicatedMultiplierAndRecoversWhenItLifts)
{
	FPicturePack Pack;
	FCharacterCopy Copy(Pack, NM_Client);
	ATestFighter* Fighter = Copy.Spawn();
	ASSERT_NE(Fighter, nullptr);
	// As a simulated proxy on a client the fighter has no authority, so its speed has to come from
	// the replicated multiplier and not from effects of its own.
	Fighter->SetRole(ROLE_SimulatedProxy);
	FRpgCombatTestAccess::NetSpeedMultiplier(*Fighter->Combat) = 0.25f;
	Copy.Tick();
	EXPECT_FLOAT_EQ(Fighter->GetCharacterMovement()->MaxWalkSpeed, 150.0f);
	// Going back to 600 shows that the speed is worked out from the base each time; scaling the
	// current speed would give 150 x 1 = 150 and never recover.
	FRpgCombatTestAccess::NetSpeedMultiplier(*Fighter->Combat) = 1.0f;
	Copy.Tick();
	EXPECT_FLOAT_EQ(Fighter->GetCharacterMovement()->MaxWalkSpeed, 600.0f);
}

TEST(CombatCharacterTest, DeathReachesTheVictimsHandlerOnceWithItsKiller)
{
	FPicturePack Pack;
	FCharacterCopy Copy(Pack);
	ATestFighter* Victim = Copy.Spawn();
	ATestFighter* Killer = Copy.Spawn();
	ASSERT_TRUE(Victim && Killer);
	Killer->Combat->Team = URpgCombatComponent::TeamEnemies;

	Victim->Combat->ApplyDamage(40.0f, Killer->Combat);
	EXPECT_TRUE(Victim->Deaths.IsEmpty());
	// The first of these blows kills; the second lands on a dead fighter and must not report
	// another death.
	Victim->Combat->ApplyDamage(1000.0f, Killer->Combat);
	Victim->Combat->ApplyDamage(1000.0f, Killer->Combat);
	ASSERT_EQ(Victim->Deaths.Num(), 1);
	EXPECT_EQ(Victim->Deaths[0].first, Victim->Combat);
	EXPECT_EQ(Victim->Deaths[0].second, Killer->Combat);
	// The report goes to the victim's handler alone, so causing a death leaves the killer's list
	// empty.
	EXPECT_TRUE(Killer->Deaths.IsEmpty());

	// A death without a killer (burning out, a test command) reaches the handler too.
	Killer->Combat->Die(nullptr);
	ASSERT_EQ(Killer->Deaths.Num(), 1);
	EXPECT_EQ(Killer->Deaths[0].second, nullptr);
}

TEST(CombatCharacterTest, BodyAndNoseShareOneTint)
{
	FPicturePack Pack;
	FCharacterCopy Copy(Pack);
	ATestFighter* Fighter = Copy.Spawn();
	ASSERT_NE(Fighter, nullptr);
	ASSERT_NE(Fighter->Body->GetMaterial(0), nullptr);
	// The tint material is made on the first SetBodyColor; until then the body shows its mesh's
	// ordinary material.
	EXPECT_EQ(Fighter->BodyMaterial, nullptr);

	Fighter->SetBodyColor(FLinearColor(0.75f, 0.2f, 0.15f, 1.0f));
	UMaterialInstanceDynamic* Tint = Fighter->BodyMaterial;
	ASSERT_NE(Tint, nullptr);
	EXPECT_EQ(Fighter->Body->GetMaterial(0), Tint);
	EXPECT_EQ(Fighter->Nose->GetMaterial(0), Tint);
	FLinearColor Color;
	ASSERT_TRUE(Tint->GetVectorParameterValue("Color", Color));
	EXPECT_EQ(Color, FLinearColor(0.75f, 0.2f, 0.15f, 1.0f));

	// A second colour must change the existing instance in place. Body and nose share it, so both
	// follow without being given a new material.
	Fighter->SetBodyColor(FLinearColor(0.1f, 0.2f, 0.9f, 1.0f));
	EXPECT_EQ(Fighter->BodyMaterial, Tint);
	EXPECT_EQ(Fighter->Nose->GetMaterial(0), Tint);
	ASSERT_TRUE(Tint->GetVectorParameterValue("Color", Color));
	EXPECT_EQ(Color, FLinearColor(0.1f, 0.2f, 0.9f, 1.0f));
}

TEST(CombatCharacterTest, StandeeNeedsBothPicturesFoundSafelyAndIgnoringCase)
{
	struct FCase
	{
		const char* Name;
		std::function<void(const FPicturePack&)> Files;
		FString Folder;
		FName Id;
		bool bShown;
	};
	// Refused names point at files that really exist: "../x" under enemies leads to art/x, where
	// an empty folder name puts the pair. The refusal therefore comes from the check of the name
	// and not from a missing file. The single-picture rows show that half a pair counts as none.
	const FCase Cases[] = {
		{"both pictures", [](const FPicturePack& P) { P.Standee("enemies", "wolf"); }, "enemies", "wolf", true},
		{"front only", [](const FPicturePack& P) { P.Picture("art/enemies/wolf_front.png"); }, "enemies", "wolf", false},
		{"back only", [](const FPicturePack& P) { P.Picture("art/enemies/wolf_back.png"); }, "enemies", "wolf", false},
		{"no pictures", [](const FPicturePack&) {}, "enemies", "wolf", false},
		{"another folder's pictures", [](const FPicturePack& P) { P.Standee("npcs", "wolf"); }, "enemies", "wolf", false},
		{"files named in other case",
			[](const FPicturePack& P) {
				// The two files differ in case from the id and from each other, which matters on
				// file systems that tell case apart.
				P.Picture("art/enemies/Wolf_FRONT.png");
				P.Picture("art/enemies/WOLF_back.PNG");
			},
			"enemies", "wolf", true},
		{"id in other case", [](const FPicturePack& P) { P.Standee("enemies", "wolf"); }, "enemies", "Wolf", true},
		{"undecodable front", [](const FPicturePack& P) {
			 // The good back picture must not be shown alone when the front exists but cannot be
			 // decoded.
			 P.Garbage("art/enemies/wolf_front.png");
			 P.Picture("art/enemies/wolf_back.png");
		 },
			"enemies", "wolf", false},
		{"id leaving the folder", [](const FPicturePack& P) { P.Standee("", "x"); }, "enemies", "../x", false},
		{"id with a slash", [](const FPicturePack& P) { P.Standee("enemies/deep", "x"); }, "enemies", "deep/x", false},
		{"folder leaving the art folder", [](const FPicturePack& P) {
			 // These lie in the pack's root, exactly where art/../wolf_front.png leads, so only
			 // the check of the folder name can refuse them.
			 P.Picture("wolf_front.png");
			 P.Picture("wolf_back.png");
		 },
			"..", "wolf", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FPicturePack Pack;
		Pack.Standee("enemies", "shown");
		Case.Files(Pack);
		FCharacterCopy Copy(Pack);
		ATestFighter* Fighter = Copy.Spawn();
		ASSERT_NE(Fighter, nullptr);
		// Each case starts from a card, so a refusal shows the way back to the plain body.
		ASSERT_TRUE(Fighter->SetStandee("enemies", "shown"));
		EXPECT_EQ(Fighter->SetStandee(Case.Folder, Case.Id), Case.bShown);
		if (Case.bShown)
		{
			ExpectCard(*Fighter);
		}
		else
		{
			ExpectPlainBody(*Fighter);
		}
	}
}

// The card is as tall as the capsule, 2 x 96 = 192, and as wide as the picture's proportions make
// it: 192 x 512 / 1024 = 96, so 48 to each side. Standing on the disc's top, it runs from -92 to
// 100.
TEST(CombatCharacterTest, CardIsTwoFacesSizedFromTheUnscaledCapsule)
{
	for (const double Scale : {1.0, 2.2})
	{
		SCOPED_TRACE(Scale);
		FPicturePack Pack;
		// 512 by 1024 on a half-height of 96: 96 wide and 192 tall.
		Pack.Picture("art/enemies/ogre_front.png", 512, 1024, 200);
		Pack.Picture("art/enemies/ogre_back.png", 256, 512, 100);
		FCharacterCopy Copy(Pack);
		ATestFighter* Fighter = Copy.Spawn();
		ASSERT_NE(Fighter, nullptr);
		// The card hangs from the capsule and inherits the actor's scale. Its vertices must
		// therefore be the same at 2.2 as at 1.0; sizing them from the scaled capsule would
		// enlarge the card twice.
		Fighter->SetActorScale3D(FVector(Scale));
		ASSERT_TRUE(Fighter->SetStandee("enemies", "ogre"));
		ExpectCard(*Fighter);

		struct FFace
		{
			int32 Section;
			double X;
			double HalfWidth;
			uint8 Red;
		};
		// The back's half-width is negative because that face is the front turned half round: its
		// left edge lies at the other end of y, so the picture is not mirrored when seen from
		// behind. The faces stand one unit apart, at x = 0.5 and -0.5.
		for (const FFace& Face : {FFace{0, 0.5, 48.0, 200}, FFace{1, -0.5, -48.0, 100}})
		{
			SCOPED_TRACE(Face.Section);
			const FProcMeshSection* Section = Fighter->Standee->GetProcMeshSection(Face.Section);
			ASSERT_NE(Section, nullptr);
			const TArray<FVector> Vertices = {
				FVector(Face.X, Face.HalfWidth, 100.0),
				FVector(Face.X, -Face.HalfWidth, 100.0),
				FVector(Face.X, Face.HalfWidth, -92.0),
				FVector(Face.X, -Face.HalfWidth, -92.0),
			};
			ASSERT_EQ(Section->Vertices.Num(), 4);
			for (int32 i = 0; i < 4; ++i)
			{
				EXPECT_NEAR(Section->Vertices[i].X, Vertices[i].X, 1e-4);
				EXPECT_NEAR(Section->Vertices[i].Y, Vertices[i].Y, 1e-4);
				EXPECT_NEAR(Section->Vertices[i].Z, Vertices[i].Z, 1e-4);
				// Doubling the x offset of 0.5 or -0.5 gives the unit normal pointing away from
				// the card on that side.
				EXPECT_EQ(Section->Normals[i], FVector(Face.X * 2.0, 0.0, 0.0));
			}
			EXPECT_EQ(Section->UV0, (TArray<FVector2D>{FVector2D(0.0, 0.0), FVector2D(1.0, 0.0), FVector2D(0.0, 1.0), FVector2D(1.0, 1.0)}));
			// Both faces use the same index order, since a half turn keeps the winding as seen
			// from outside. With a one-sided material, each face then shows only on its own side.
			EXPECT_EQ(Section->Triangles, (TArray<int32>{2, 3, 1, 1, 0, 2}));
			EXPECT_FALSE(Section->bEnableCollision);
			EXPECT_TRUE(Section->VertexColors.IsEmpty());

			const auto* Material = Cast<UMaterialInstanceDynamic>(Fighter->Standee->GetMaterial(Face.Section));
			ASSERT_NE(Material, nullptr);
			// Each face has its own instance of the card material, so the two can hold different
			// pictures.
			EXPECT_EQ(Material->Parent, Fighter->StandeeMaterial);
			EXPECT_EQ(Material->GetOuter(), Fighter);
			const UTexture2D* Picture = Cast<UTexture2D>(SectionPicture(*Fighter, Face.Section));
			ASSERT_NE(Picture, nullptr);
			// BGRA: red is the third byte.
			EXPECT_EQ(Picture->GetPlatformData()->Mips[0].Data[2], Face.Red);
		}
	}
}

TEST(CombatCharacterTest, StandeeChangesNothingWhereItCannotBeShown)
{
	struct FCase
	{
		const char* Name;
		ENetMode Mode;
		std::function<void(FCharacterCopy&, ATestFighter&)> Break;
	};
	// Each row takes away one thing a card needs, after the fighter has been spawned; the server
	// row needs no change because its mode alone rules cards out.
	const FCase Cases[] = {
		{"no loaded pack", NM_Standalone, [](FCharacterCopy& C, ATestFighter&) { C.Packs()->bLoaded = false; }},
		{"no card material", NM_Standalone, [](FCharacterCopy&, ATestFighter& F) { F.StandeeMaterial = nullptr; }},
		{"dedicated server", NM_DedicatedServer, [](FCharacterCopy&, ATestFighter&) {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FPicturePack Pack;
		Pack.Standee("enemies", "wolf");
		FCharacterCopy Copy(Pack, Case.Mode);
		ATestFighter* Fighter = Copy.Spawn();
		ASSERT_NE(Fighter, nullptr);
		Fighter->SetBodyColor(FLinearColor::White);
		Case.Break(Copy, *Fighter);
		// "missing" has no pictures: on a copy that may show cards this would bring back the body.
		EXPECT_FALSE(Fighter->SetStandee("enemies", "wolf"));
		EXPECT_FALSE(Fighter->SetStandee("enemies", "missing"));
		ExpectPlainBody(*Fighter);
		// A refusal must come before any geometry is made, so not even a hidden section is left
		// behind.
		EXPECT_EQ(Fighter->Standee->GetNumSections(), 0);
	}

	// A card already shown stays when the pack is gone.
	FPicturePack Pack;
	Pack.Standee("enemies", "wolf");
	FCharacterCopy Copy(Pack);
	ATestFighter* Fighter = Copy.Spawn();
	ASSERT_TRUE(Fighter->SetStandee("enemies", "wolf"));
	Copy.Packs()->bLoaded = false;
	// False covers two outcomes: with a usable pack, missing pictures bring back the plain body,
	// while without one the call leaves whatever was shown.
	EXPECT_FALSE(Fighter->SetStandee("enemies", "missing"));
	ExpectCard(*Fighter);
}

TEST(CombatCharacterTest, CardsShowingOnePictureKeepItWhenOneGoes)
{
	FPicturePack Pack;
	Pack.Standee("enemies", "wolf");
	FCharacterCopy Copy(Pack);
	ATestFighter* First = Copy.Spawn();
	ATestFighter* Second = Copy.Spawn();
	ASSERT_TRUE(First && Second);
	ASSERT_TRUE(First->SetStandee("enemies", "wolf"));
	ASSERT_TRUE(Second->SetStandee("enemies", "wolf"));
	// Equal pointers show that both cards hold one texture from the cache and not two imports of
	// the same file.
	EXPECT_EQ(SectionPicture(*First, 0), SectionPicture(*Second, 0));

	// Destroying the first fighter may release only its own hold on the texture; the tick gives
	// the world a frame to finish the removal.
	First->Destroy();
	Copy.Tick();
	const UTexture2D* Front = Cast<UTexture2D>(SectionPicture(*Second, 0));
	ASSERT_NE(Front, nullptr);
	EXPECT_EQ(Front->GetSizeX(), 8);
	EXPECT_NE(SectionPicture(*Second, 1), nullptr);
}

TEST(LoadPictureTest, CachesWeaklyByPathIgnoringCase)
{
	FPicturePack Pack;
	Pack.Picture("art/items/sword.png", 4, 4);
	FCharacterCopy Copy(Pack);
	UWorld* World = Copy.World.get();

	TSharedPtr<UTexture2D> First = LoadPicture(World, Pack.PathOf("art/items/sword.png"));
	ASSERT_TRUE(First);
	EXPECT_EQ(First->GetSizeX(), 4);
	// While something holds it, every request (in any case) gets the same texture, even after the
	// file is gone.
	std::filesystem::remove((Pack.PathOf("art/items/sword.png")).ToStdString());
	// The file is gone by now, so only the cache can answer, and it has to match the path without
	// regard to case.
	EXPECT_EQ(LoadPicture(World, Pack.PathOf("art/items/SWORD.png")), First);

	// Once nothing holds it, it is freed, and the next request reads the file again.
	TWeakPtr<UTexture2D> Weak(First);
	// One weak pointer follows the shared count and the other the object itself, so the test sees
	// that the texture is really destroyed and not merely let go.
	TWeakObjectPtr<UTexture2D> WeakObject(First.Get());
	First.Reset();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(WeakObject.IsValid());
	EXPECT_FALSE(LoadPicture(World, Pack.PathOf("art/items/sword.png")));
	// The new picture is 2 by 2 where the old was 4 by 4, so a stale texture could not pass for a
	// fresh read.
	Pack.Picture("art/items/sword.png", 2, 2);
	TSharedPtr<UTexture2D> Again = LoadPicture(World, Pack.PathOf("art/items/sword.png"));
	ASSERT_TRUE(Again);
	EXPECT_EQ(Again->GetSizeX(), 2);
}

TEST(LoadPictureTest, FailedImportsAreTriedAgainAndCopiesKeepTheirOwn)
{
	FPicturePack Pack;
	Pack.Garbage("art/effects/fire.png");
	FCharacterCopy Copy(Pack);
	FCharacterCopy OtherCopy(Pack);
	const FString Path = Pack.PathOf("art/effects/fire.png");

	// Four ways to fail, each giving null: a file that does not decode, an empty path, a missing
	// file and a folder.
	EXPECT_FALSE(LoadPicture(Copy.World.get(), Path));
	EXPECT_FALSE(LoadPicture(Copy.World.get(), FString()));
	EXPECT_FALSE(LoadPicture(Copy.World.get(), Pack.PathOf("art/effects/none.png")));
	EXPECT_FALSE(LoadPicture(Copy.World.get(), Pack.PathOf("art/effects")));

	// A real picture replaces the garbage under the same path, so success here means the earlier
	// failure was not remembered.
	Pack.Picture("art/effects/fire.png");
	TSharedPtr<UTexture2D> Mine = LoadPicture(Copy.World.get(), Path);
	TSharedPtr<UTexture2D> Theirs = LoadPicture(OtherCopy.World.get(), Path);
	ASSERT_TRUE(Mine && Theirs);
	// Both copies read the same file but get separate textures, so neither depends on what the
	// other holds.
	EXPECT_NE(Mine, Theirs);
	// Without a world the picture is read but not remembered.
	TSharedPtr<UTexture2D> Loose = LoadPicture(nullptr, Path);
	ASSERT_TRUE(Loose);
	EXPECT_NE(Loose, Mine);
}
