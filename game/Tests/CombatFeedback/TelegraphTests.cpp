/*
 * Checks the ground markers that announce a cast. GetTelegraphGeometry turns an ability, a caster
 * and an aim into a centre, radius and half angle, and SpawnTelegraph turns such values into an
 * actor with its cast times and mesh. The mesh has two fans: section 0 is the full base, section 1
 * the fill that grows with the world's clock until the cast ends. On a client the actor arrives
 * without a shape and builds its mesh when the replicated one is announced.
 */
#include "Components/CapsuleComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "FeedbackTestWorld.h"
#include "GameFramework/Character.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Net/UnrealNetwork.h"
#include "RpgCombatComponent.h"
#include "RpgTelegraph.h"

#include <gtest/gtest.h>

// A caster standing on the ground: the capsule's half height lifts its centre above its feet.
class ATelegraphTestCaster : public ACharacter
{
	GENERATED_BODY(ATelegraphTestCaster, ACharacter)

public:
	ATelegraphTestCaster()
	{
		// The half height of 96 is what the geometry test subtracts from the caster's location to
		// find the feet.
		GetCapsuleComponent()->InitCapsuleSize(42.0f, 96.0f);
		Combat = CreateDefaultSubobject<URpgCombatComponent>("Combat");
	}
	URpgCombatComponent* Combat = nullptr;
};

namespace
{
// Range and radius are given in the ability's own unit, which the geometry multiplies by 100.
FRpgAbilityDef Ability(const char* Shape, float Range, float Radius = 0.0f)
{
	FRpgAbilityDef Def;
	Def.Id = FName("test_ability");
	Def.Shape = FName(Shape);
	Def.Range = Range;
	Def.Radius = Radius;
	return Def;
}

// Returns a static empty section when there is none, so a missing mesh fails the count checks
// instead of reading through null.
const FProcMeshSection& Section(const ARpgTelegraph* Telegraph, int32 Index)
{
	static const FProcMeshSection Empty;
	const FProcMeshSection* Found = Telegraph->Mesh->GetProcMeshSection(Index);
	return Found ? *Found : Empty;
}

// The largest horizontal distance of a vertex from the actor's own origin. Height is left out,
// since the sections lie at different heights.
double RimRadius(const FProcMeshSection& Mesh)
{
	double Largest = 0.0;
	for (const FVector& V : Mesh.Vertices)
	{
		Largest = FMath::Max(Largest, FVector(V.X, V.Y, 0.0).Size());
	}
	return Largest;
}

// Fails the test when the section has no material or the material has no Color.
FLinearColor SectionColor(const ARpgTelegraph* Telegraph, int32 Index)
{
	FLinearColor Color;
	const UMaterialInterface* Material = Telegraph->Mesh->GetMaterial(Index);
	EXPECT_TRUE(Material && Material->GetVectorParameterValue("Color", Color));
	return Color;
}

const FVector Origin(1000.0, -200.0, 196.0);
} // namespace

TEST(Telegraphs, GeometryPerShape)
{
	FFeedbackTestWorld World;
	ATelegraphTestCaster* Caster = World.Get()->SpawnActor<ATelegraphTestCaster>(Origin, FRotator());
	ASSERT_TRUE(Caster);
	const FVector Feet = Origin - FVector(0.0, 0.0, 96.0);
	struct FCase
	{
		const char* Name;
		FRpgAbilityDef Def;
		bool bHasShape;
		FVector Centre;
		float Radius;
		float HalfAngle;
	};
	// Sizes are the ability's numbers times 100 within limits: a cone of range 1 is raised from
	// 100 to 250, an area of radius 1 from 100 to 150, and an arc of range 5 is cut from 500 to
	// 350. An area with a range lies that far ahead, here 800 along the aim; with range 0 it lies
	// at the feet.
	const FCase Cases[] = {
		{"cone of range 5", Ability("cone", 5.0f), true, Feet, 500.0f, 50.0f},
		{"short cone keeps its minimum reach", Ability("Cone", 1.0f), true, Feet, 250.0f, 50.0f},
		{"area at the caster's feet", Ability("area_circle", 0.0f, 3.0f), true, Feet, 300.0f, 180.0f},
		{"small area keeps its minimum radius", Ability("area_circle", 0.0f, 1.0f), true, Feet, 150.0f, 180.0f},
		{"placed area lies at full reach ahead", Ability("area_circle", 8.0f, 2.0f), true, Feet + FVector(0.0, 800.0, 0.0), 200.0f, 180.0f},
		{"arc", Ability("melee_arc", 5.0f), true, Feet, 350.0f, 70.0f},
		{"projectile lane", Ability("projectile", 12.0f), true, Feet, 1200.0f, 3.0f},
		{"dash", Ability("dash", 5.0f), false, FVector::ZeroVector, 0.0f, 0.0f},
		{"self_buff", Ability("self_buff", 0.0f, 3.0f), false, FVector::ZeroVector, 0.0f, 0.0f},
		{"unknown shape", Ability("beam", 5.0f), false, FVector::ZeroVector, 0.0f, 0.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FVector Centre;
		// Starts at values no shape yields, so an output left unwritten cannot pass by chance.
		float Radius = -1.0f;
		float HalfAngle = -1.0f;
		ASSERT_EQ(GetTelegraphGeometry(Caster->Combat, Case.Def, Origin, FVector(0.0, 1.0, 0.0), Centre, Radius, HalfAngle), Case.bHasShape);
		if (Case.bHasShape)
		{
			EXPECT_NEAR((Centre - Case.Centre).Size(), 0.0, 1e-3);
			EXPECT_FLOAT_EQ(Radius, Case.Radius);
			EXPECT_FLOAT_EQ(HalfAngle, Case.HalfAngle);
		}
	}
}

// Without a caster (or one that is no character) the shape is laid 90 below the origin.
TEST(Telegraphs, GeometryWithoutACharacterCaster)
{
	FVector Centre;
	float Radius = 0.0f;
	float HalfAngle = 0.0f;
	ASSERT_TRUE(GetTelegraphGeometry(nullptr, Ability("cone", 5.0f), Origin, FVector(1.0, 0.0, 0.0), Centre, Radius, HalfAngle));
	// The fixed 90 stands in for the half height, which cannot be asked for without a character.
	EXPECT_EQ(Centre, Origin - FVector(0.0, 0.0, 90.0));
	EXPECT_FLOAT_EQ(Radius, 500.0f);
	ASSERT_TRUE(GetTelegraphGeometry(nullptr, Ability("area_circle", 8.0f, 2.0f), Origin, FVector(1.0, 0.0, 0.0), Centre, Radius, HalfAngle));
	EXPECT_NEAR((Centre - (Origin + FVector(800.0, 0.0, -90.0))).Size(), 0.0, 1e-3);

	FFeedbackTestWorld World;
	// A plain actor has a combat component but no capsule, so it must take the same fallback as no
	// caster at all.
	AActor* Totem = World.Get()->SpawnActor<AActor>(Origin, FRotator());
	URpgCombatComponent* Combat = Cast<URpgCombatComponent>(Totem->CreateDefaultSubobject("Combat", URpgCombatComponent::StaticClass()));
	ASSERT_TRUE(Combat);
	ASSERT_TRUE(GetTelegraphGeometry(Combat, Ability("melee_arc", 3.0f), Origin, FVector(1.0, 0.0, 0.0), Centre, Radius, HalfAngle));
	EXPECT_EQ(Centre, Origin - FVector(0.0, 0.0, 90.0));
	// Range 3 gives 300, below the arc's upper limit of 350, so it is kept.
	EXPECT_FLOAT_EQ(Radius, 300.0f);
}

TEST(Telegraphs, GroundTelegraphShapes)
{
	// Range and radius are zero throughout: the answer depends on the shape's name alone. A
	// projectile has a geometry, as tested above, and yet needs no ground marker.
	EXPECT_TRUE(NeedsGroundTelegraph(Ability("area_circle", 0.0f)));
	EXPECT_TRUE(NeedsGroundTelegraph(Ability("CONE", 0.0f)));
	EXPECT_TRUE(NeedsGroundTelegraph(Ability("melee_arc", 0.0f)));
	EXPECT_FALSE(NeedsGroundTelegraph(Ability("projectile", 0.0f)));
	EXPECT_FALSE(NeedsGroundTelegraph(Ability("dash", 0.0f)));
}

TEST(Telegraphs, SegmentCounts)
{
	// The counts fit one segment per 11.25 degrees of the full opening, rounded up, with at least
	// 4. A half angle of 70 opens 140 degrees, 12.4 steps, so 13; 22.5 gives exactly 4 and 23
	// already 5.
	const std::pair<float, int32> Cases[] = {{180.0f, 32}, {70.0f, 13}, {50.0f, 9}, {3.0f, 4}, {2.0f, 4}, {22.5f, 4}, {23.0f, 5}};
	for (const auto& [HalfAngle, Segments] : Cases)
	{
		EXPECT_EQ(ARpgTelegraph::SegmentCount(HalfAngle), Segments) << HalfAngle;
	}
}

// The half angle is kept within 2 … 180, and the fan has its centre, N+1 rim points and both windings.
TEST(Telegraphs, SpawnClampsTheHalfAngleAndBuildsTheFan)
{
	struct FCase
	{
		float HalfAngle;
		float Built;
		int32 Segments;
	};
	for (const FCase& Case : {FCase{200.0f, 180.0f, 32}, FCase{1.0f, 2.0f, 4}, FCase{50.0f, 50.0f, 9}, FCase{70.0f, 70.0f, 13}})
	{
		SCOPED_TRACE(Case.HalfAngle);
		FFeedbackTestWorld World;
		ARpgTelegraph* Telegraph = SpawnTelegraph(World.Get(), Origin, FVector(1.0, 0.0, 0.0), 500.0f, Case.HalfAngle, 1.5f, false);
		ASSERT_TRUE(Telegraph);
		// Both the replicated shape and the angle the mesh was built with hold the limited value,
		// so a client builds the same fan.
		EXPECT_EQ(Telegraph->Shape.HalfAngle, Case.Built);
		EXPECT_EQ(Telegraph->BuiltHalfAngle, Case.Built);
		EXPECT_TRUE(Telegraph->bBuilt);
		for (int32 Index : {0, 1})
		{
			const FProcMeshSection& Mesh = Section(Telegraph, Index);
			// A centre plus one rim point more than there are segments: 9 segments need 11
			// vertices.
			EXPECT_EQ(Mesh.Vertices.Num(), Case.Segments + 2);
			// Six indices per segment are two triangles, one for each winding, which makes the fan
			// visible from both sides.
			EXPECT_EQ(Mesh.Triangles.Num(), Case.Segments * 6);
			EXPECT_EQ(Mesh.Normals.Num(), Mesh.Vertices.Num());
			EXPECT_FALSE(Mesh.bEnableCollision);
		}
		const FProcMeshSection& Base = Section(Telegraph, 0);
		EXPECT_NEAR(RimRadius(Base), 500.0, 1e-3);
		// The fill begins with radius 1 rather than 0, so its triangles are not collapsed at the
		// start of the cast.
		EXPECT_NEAR(RimRadius(Section(Telegraph, 1)), 1.0, 1e-3) << "the fill starts as a point";
		// The rim spans the opening, from -HalfAngle to +HalfAngle about the forward axis.
		const double Edge = FMath::DegreesToRadians(static_cast<double>(Case.Built));
		// Vertex 0 is the centre, so vertex 1 is the first rim point, at the negative edge, and
		// the last vertex is at the positive edge.
		EXPECT_NEAR(Base.Vertices[1].X, 500.0 * std::cos(Edge), 1e-3);
		EXPECT_NEAR(Base.Vertices[1].Y, -500.0 * std::sin(Edge), 1e-3);
		EXPECT_NEAR(Base.Vertices.Last().Y, 500.0 * std::sin(Edge), 1e-3);
	}
}

TEST(Telegraphs, SpawnRefusesWhatCannotShow)
{
	FFeedbackTestWorld World;
	const FVector Forward(1.0, 0.0, 0.0);
	EXPECT_EQ(SpawnTelegraph(World.Get(), Origin, Forward, 300.0f, 180.0f, 0.0f, true), nullptr) << "no cast time";
	EXPECT_EQ(SpawnTelegraph(World.Get(), Origin, Forward, 300.0f, 180.0f, -1.0f, true), nullptr);
	EXPECT_EQ(SpawnTelegraph(World.Get(), Origin, Forward, 0.0f, 180.0f, 1.0f, true), nullptr) << "no radius";
	// Every ordered comparison with NaN is false, so a check such as "radius <= 0" would let it
	// through; it has to be refused as well.
	EXPECT_EQ(SpawnTelegraph(World.Get(), Origin, Forward, NAN, 180.0f, 1.0f, true), nullptr);
	EXPECT_EQ(SpawnTelegraph(World.Get(), Origin, Forward, 300.0f, 180.0f, NAN, true), nullptr);
	EXPECT_EQ(SpawnTelegraph(nullptr, Origin, Forward, 300.0f, 180.0f, 1.0f, true), nullptr);
	// Refusing must happen before the spawn, so that no half-made actor stays in the world.
	EXPECT_EQ(World.Get()->GetActorsInSpawnOrder().Num(), 0);
}

TEST(Telegraphs, SpawnFacesTheHorizontalForwardAndTimesTheCast)
{
	FFeedbackTestWorld World;
	// Moves the clock to 1 s first, so that a Start left at zero would be noticed.
	World.Tick(0.5f, 2);
	const double Now = World.Get()->GetTimeSeconds();
	struct FCase
	{
		FVector Forward;
		double Yaw;
	};
	// Only the horizontal part of the direction counts: (0, 3, -2) faces +Y, a yaw of 90. Straight
	// up and the zero vector have no horizontal part and fall back to yaw 0.
	for (const FCase& Case : {FCase{FVector(0.0, 3.0, -2.0), 90.0}, FCase{FVector(-1.0, 0.0, 0.0), 180.0}, FCase{FVector(0.0, 0.0, 1.0), 0.0}, FCase{FVector::ZeroVector, 0.0}})
	{
		SCOPED_TRACE(*Case.Forward.ToString());
		ARpgTelegraph* Telegraph = SpawnTelegraph(World.Get(), Origin, Case.Forward, 300.0f, 50.0f, 2.0f, true);
		ASSERT_TRUE(Telegraph);
		// The absolute value is compared because facing backwards may come out as 180 or as -180.
		EXPECT_NEAR(FMath::Abs(Telegraph->GetActorRotation().Yaw), Case.Yaw, 1e-6);
		EXPECT_EQ(Telegraph->GetActorRotation().Pitch, 0.0);
		EXPECT_EQ(Telegraph->GetActorLocation(), Origin);
		EXPECT_DOUBLE_EQ(Telegraph->Shape.Start, Now);
		EXPECT_DOUBLE_EQ(Telegraph->Shape.End, Now + 2.0);
		// The cast of 2 s plus one second after it.
		EXPECT_FLOAT_EQ(Telegraph->GetLifeSpan(), 3.0f);
		EXPECT_TRUE(Telegraph->Shape.bHostile);
	}
}

TEST(Telegraphs, HostileRedFriendlyBlue)
{
	FFeedbackTestWorld World;
	ARpgTelegraph* Enemy = SpawnTelegraph(World.Get(), Origin, FVector(1.0, 0.0, 0.0), 300.0f, 180.0f, 1.0f, true);
	ARpgTelegraph* Hero = SpawnTelegraph(World.Get(), Origin, FVector(1.0, 0.0, 0.0), 500.0f, 50.0f, 1.0f, false);
	ASSERT_TRUE(Enemy && Hero);
	EXPECT_EQ(SectionColor(Enemy, 0), FLinearColor(0.12f, 0.01f, 0.01f, 1.0f));
	EXPECT_EQ(SectionColor(Enemy, 1), FLinearColor(0.9f, 0.12f, 0.05f, 1.0f));
	EXPECT_EQ(SectionColor(Hero, 0), FLinearColor(0.01f, 0.03f, 0.12f, 1.0f));
	EXPECT_EQ(SectionColor(Hero, 1), FLinearColor(0.2f, 0.5f, 1.0f, 1.0f));

	// A rebuild keeps the section's material, and with it its colour.
	const UMaterialInterface* First = Hero->Mesh->GetMaterial(1);
	// The colour is settled when a section is first built. Changing bHostile afterwards and
	// rebuilding alters the vertices at most, so the side must be known before the first build.
	Hero->Shape.bHostile = true;
	Hero->RebuildMesh();
	EXPECT_EQ(Hero->Mesh->GetMaterial(1), First);
	EXPECT_EQ(SectionColor(Hero, 1), FLinearColor(0.2f, 0.5f, 1.0f, 1.0f));
}

// The fill grows with the cast and stays full after it; without a built world both sections lie flat
// at the actor's own height, the fill above the base.
TEST(Telegraphs, FillGrowsOverTheCastAndStaysFull)
{
	FFeedbackTestWorld World;
	ARpgTelegraph* Telegraph = SpawnTelegraph(World.Get(), Origin, FVector(1.0, 0.0, 0.0), 300.0f, 180.0f, 2.0f, true);
	ASSERT_TRUE(Telegraph);
	// Two ticks make 1 s of a 2 s cast, half of the radius 300. The next one makes 1.5 s, three
	// quarters, and the last two pass the end, where progress stays at 1.
	World.Tick(0.5f, 2);
	EXPECT_NEAR(RimRadius(Section(Telegraph, 1)), 150.0, 1e-3) << "half-way: half the radius";
	World.Tick(0.5f, 1);
	EXPECT_NEAR(RimRadius(Section(Telegraph, 1)), 225.0, 1e-3);
	World.Tick(0.5f, 2);
	EXPECT_NEAR(RimRadius(Section(Telegraph, 1)), 300.0, 1e-3) << "after the cast end";
	EXPECT_NEAR(RimRadius(Section(Telegraph, 0)), 300.0, 1e-3);
	for (const FVector& V : Section(Telegraph, 0).Vertices)
	{
		// The base lies 4 above the actor and the fill 7, so the fill is not hidden by the base or
		// fighting it for depth.
		EXPECT_EQ(V.Z, 4.0);
	}
	for (const FVector& V : Section(Telegraph, 1).Vertices)
	{
		EXPECT_EQ(V.Z, 7.0);
	}

	// A time before the start is held at 0, so the fill cannot get a negative radius.
	EXPECT_FLOAT_EQ(Telegraph->GetFillProgress(Telegraph->Shape.Start - 1.0), 0.0f);
	// With equal start and end there is no span to divide by, and full is returned even for an
	// earlier time.
	Telegraph->Shape.End = Telegraph->Shape.Start;
	EXPECT_FLOAT_EQ(Telegraph->GetFillProgress(Telegraph->Shape.Start - 1.0), 1.0f) << "no cast span shows full";
}

TEST(Telegraphs, RemovesItselfASecondAfterTheCast)
{
	FFeedbackTestWorld World;
	TWeakObjectPtr<ARpgTelegraph> Telegraph = SpawnTelegraph(World.Get(), Origin, FVector(1.0, 0.0, 0.0), 300.0f, 180.0f, 1.0f, true);
	ASSERT_TRUE(Telegraph.IsValid());
	// Seven ticks reach 1.75 s, short of the 2 s life span (1 s of cast and 1 s more); two further
	// ticks reach 2.25 s and are past it.
	World.Tick(0.25f, 7);
	EXPECT_TRUE(Telegraph.IsValid());
	World.Tick(0.25f, 2);
	EXPECT_FALSE(Telegraph.IsValid());
}

// Following a moving caster, the base is rebuilt where the telegraph now stands.
TEST(Telegraphs, MovingTelegraphRebuildsItsBase)
{
	FFeedbackTestWorld World;
	ARpgTelegraph* Telegraph = SpawnTelegraph(World.Get(), Origin, FVector(1.0, 0.0, 0.0), 500.0f, 50.0f, 2.0f, false);
	ASSERT_TRUE(Telegraph);
	const FVector Moved = Origin + FVector(0.5, 0.0, 0.0);
	// Half a unit is below the threshold, so the base keeps the transform it was built with and
	// small movements cost no rebuild.
	Telegraph->SetActorLocation(Moved);
	World.Tick(0.1f);
	EXPECT_EQ(Telegraph->BuiltTransform.GetLocation(), Origin) << "within 1 unit nothing is rebuilt";
	Telegraph->SetActorLocation(Origin + FVector(250.0, 40.0, 0.0));
	World.Tick(0.1f);
	EXPECT_EQ(Telegraph->BuiltTransform.GetLocation(), Origin + FVector(250.0, 40.0, 0.0));
	// The vertices are relative to the actor, so moving it changes where the fan lies but not its
	// radius.
	EXPECT_NEAR(RimRadius(Section(Telegraph, 0)), 500.0, 1e-3);
}

// A client gets the actor with its shape: the change handler builds it, and until then nothing shows.
TEST(Telegraphs, ReplicatedShapeBuildsTheMeshOnAClient)
{
	FFeedbackTestWorld Client(NM_Client);
	ARpgTelegraph* Telegraph = Client.Get()->SpawnActor<ARpgTelegraph>(Origin, FRotator());
	ASSERT_TRUE(Telegraph);
	EXPECT_TRUE(Telegraph->GetIsReplicated());
	EXPECT_TRUE(Telegraph->IsReplicatingMovement());
	// The tick shows that an actor without a received shape stays unbuilt, rather than building
	// from the record's defaults.
	Client.Tick(0.1f);
	EXPECT_FALSE(Telegraph->bBuilt);
	EXPECT_EQ(Telegraph->Mesh->GetNumSections(), 0);

	const FLifetimeProperty* Property = BmNet::FindReplicatedProperty(*Telegraph, "Shape");
	ASSERT_TRUE(Property);
	ASSERT_TRUE(Property->HasRepNotify());
	EXPECT_EQ(Property->RepNotifyName, FName("OnRep_Shape"));
	// The handler receives the value from before the update, so a copy is taken before the fields
	// change.
	const FRpgTelegraphShape Old = Telegraph->Shape;
	Telegraph->Shape.Radius = 300.0f;
	Telegraph->Shape.HalfAngle = 70.0f;
	Telegraph->Shape.bHostile = true;
	// Calls the registered handler by hand, as an arriving update would. Writing the fields alone
	// builds nothing.
	Property->RepNotify(*Telegraph, &Old);
	EXPECT_TRUE(Telegraph->bBuilt);
	// A half angle of 70 gives 13 segments, so 13 + 2 = 15 vertices.
	EXPECT_EQ(Section(Telegraph, 0).Vertices.Num(), 15);
	EXPECT_NEAR(RimRadius(Section(Telegraph, 0)), 300.0, 1e-3);
	EXPECT_EQ(SectionColor(Telegraph, 0), FLinearColor(0.12f, 0.01f, 0.01f, 1.0f));
}
