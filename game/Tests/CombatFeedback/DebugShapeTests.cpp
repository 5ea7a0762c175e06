/*
 * Checks the path of a debug shape from call to screen list. The RpgDebugShapes builders fill a
 * plain record, DrawDebugShapeLocal turns a record into an item of the world's debug draw list,
 * and the DrawDebug calls taking a world do both when nothing can be multicast. The tests read
 * that list back to check geometry, lifetime and colour, and check which net modes draw at all.
 * The last test covers the per-world depth counter that scope objects raise and lower.
 */
#include "FeedbackTestWorld.h"
#include "RpgDebugShapes.h"
#include "RpgGameState.h"

#include <gtest/gtest.h>

namespace
{
// Compares field by field rather than as a whole, so a failure names the field that differs.
void ExpectSameShape(const FRpgDebugShape& Actual, const FRpgDebugShape& Expected)
{
	EXPECT_EQ(Actual.Kind, Expected.Kind);
	EXPECT_EQ(Actual.A, Expected.A);
	EXPECT_EQ(Actual.B, Expected.B);
	EXPECT_EQ(Actual.Size, Expected.Size);
	EXPECT_EQ(Actual.Angle, Expected.Angle);
	EXPECT_EQ(Actual.Thickness, Expected.Thickness);
	EXPECT_EQ(Actual.Seconds, Expected.Seconds);
	EXPECT_EQ(Actual.Color, Expected.Color);
	EXPECT_EQ(Actual.Text, Expected.Text);
}

const FVector P(10.0, 20.0, 30.0);
const FVector Q(-5.0, 7.0, 90.0);
const FColor Orange(255, 110, 20);

// Starts from a default record and lets Fill set the fields a sender is meant to touch. A sender
// that writes an extra field then differs from the expected record, just as one that forgets a
// field does.
FRpgDebugShape Expect(ERpgDebugKind Kind, auto&& Fill)
{
	FRpgDebugShape Shape;
	Shape.Kind = Kind;
	Shape.Color = Orange;
	Fill(Shape);
	return Shape;
}

// Gives the single item of the list. With any other count the expectation fails and a static empty
// item is returned, so the caller's checks can go on without indexing an empty array. Use the
// result while the world is alive, since the item belongs to its list.
const FDebugDrawItem& OnlyItem(const UWorld* World)
{
	const TArray<FDebugDrawItem>& Items = World->GetDebugDrawList().GetItems();
	EXPECT_EQ(Items.Num(), 1);
	static const FDebugDrawItem None;
	return Items.Num() == 1 ? Items[0] : None;
}
} // namespace

// Each sender fills only its own fields; everything else keeps the record's default.
TEST(DebugShapes, SendersFillExactlyTheirFields)
{
	struct FCase
	{
		const char* Name;
		FRpgDebugShape Built;
		FRpgDebugShape Expected;
	};
	// The fields are shared between kinds: text carries its scale in Angle, while a cone carries
	// its opening there, and Size is a radius for a sphere or circle but the fourth argument for
	// an arrow.
	const FCase Cases[] = {
		{"line", RpgDebugShapes::Line(P, Q, Orange, 0.35f, 5.0f), Expect(ERpgDebugKind::Line, [](FRpgDebugShape& S) { S.A = P; S.B = Q; S.Seconds = 0.35f; S.Thickness = 5.0f; })},
		{"text", RpgDebugShapes::Text(P, "42", Orange, 0.8f, 1.4f), Expect(ERpgDebugKind::String, [](FRpgDebugShape& S) { S.A = P; S.Text = "42"; S.Seconds = 0.8f; S.Angle = 1.4f; })},
		{"sphere", RpgDebugShapes::Sphere(P, 30.0f, Orange, 0.35f), Expect(ERpgDebugKind::Sphere, [](FRpgDebugShape& S) { S.A = P; S.Size = 30.0f; S.Seconds = 0.35f; })},
		{"circle", RpgDebugShapes::Circle(P, 90.0f, Orange, 0.7f, 4.0f), Expect(ERpgDebugKind::Circle, [](FRpgDebugShape& S) { S.A = P; S.Size = 90.0f; S.Seconds = 0.7f; S.Thickness = 4.0f; })},
		{"arrow", RpgDebugShapes::Arrow(P, Q, 60.0f, Orange, 0.35f, 4.0f), Expect(ERpgDebugKind::Arrow, [](FRpgDebugShape& S) { S.A = P; S.B = Q; S.Size = 60.0f; S.Seconds = 0.35f; S.Thickness = 4.0f; })},
		{"cone", RpgDebugShapes::Cone(P, Q, 500.0f, 0.87f, Orange, 0.35f), Expect(ERpgDebugKind::Cone, [](FRpgDebugShape& S) { S.A = P; S.B = Q; S.Size = 500.0f; S.Angle = 0.87f; S.Seconds = 0.35f; })},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ExpectSameShape(Case.Built, Case.Expected);
	}
}

// Standalone, nothing can be multicast: every sender draws here at once, for its own time and never
// as a persistent line (which the engine's own DrawDebugLine would make of the same arguments).
TEST(DebugShapes, StandaloneSendersDrawLocallyAtOnce)
{
	FFeedbackTestWorld World;
	UWorld* W = World.Get();
	DrawDebugLine(W, P, Q, Orange, 0.35f, 5.0f);
	DrawDebugText(W, P, "(summon not built yet)", Orange, 1.0f, 1.0f);
	DrawDebugSphere(W, P, 30.0f, Orange, 0.35f);
	DrawDebugCircle(W, P, 90.0f, Orange, 0.7f, 4.0f);
	DrawDebugArrow(W, P, Q, 60.0f, Orange, 0.35f, 4.0f);
	DrawDebugCone(W, P, Q, 500.0f, 0.87f, Orange, 0.35f);

	const TArray<FDebugDrawItem>& Items = W->GetDebugDrawList().GetItems();
	ASSERT_EQ(Items.Num(), 6);
	// Kinds and Lifetimes follow the order of the six calls above, because items are matched by
	// index.
	const EDebugDrawKind Kinds[] = {EDebugDrawKind::Line, EDebugDrawKind::String, EDebugDrawKind::Sphere, EDebugDrawKind::Circle, EDebugDrawKind::Arrow, EDebugDrawKind::Cone};
	// The values are float literals widened to double on purpose. 0.35f is about 0.349999994, so a
	// plain 0.35 would miss the stored expiry by more than EXPECT_DOUBLE_EQ allows.
	const double Lifetimes[] = {0.35f, 1.0f, 0.35f, 0.7f, 0.35f, 0.35f};
	for (int32 i = 0; i < 6; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(Items[i].Kind, Kinds[i]);
		EXPECT_FALSE(Items[i].bPersistent);
		EXPECT_EQ(Items[i].DepthPriority, 0);
		EXPECT_EQ(Items[i].Color, Orange);
		EXPECT_DOUBLE_EQ(Items[i].ExpireTime, W->GetTimeSeconds() + Lifetimes[i]);
	}
	EXPECT_EQ(Items[0].Thickness, 5.0f);
	EXPECT_EQ(Items[1].Text, "(summon not built yet)");
	EXPECT_TRUE(Items[1].bDrawShadow);
	EXPECT_EQ(Items[3].Thickness, 4.0f);
	EXPECT_EQ(Items[4].Thickness, 4.0f);
	EXPECT_EQ(Items[5].Thickness, 0.0f);

	// Each lasts its own time, then is gone.
	World.Tick(0.5f);
	// Half a second on, the four shapes of 0.35 s have run out, while the circle (0.7 s) and the
	// text (1.0 s) remain.
	W->GetDebugDrawList().Expire(W->GetTimeSeconds());
	EXPECT_EQ(W->GetDebugDrawList().Num(), 2) << "the text and the circle outlast half a second";
}

TEST(DebugShapes, TextScaleIsOneUnlessAboveZero)
{
	// Zero and negative scales fall back to 1; a positive one is kept, even below 1.
	const std::pair<float, float> Cases[] = {{0.0f, 1.0f}, {-2.0f, 1.0f}, {1.4f, 1.4f}, {0.5f, 0.5f}};
	for (const auto& [Angle, Scale] : Cases)
	{
		SCOPED_TRACE(Angle);
		// A new world for each case keeps the list at one item, which OnlyItem requires.
		FFeedbackTestWorld World;
		FRpgDebugShape Shape = RpgDebugShapes::Text(P, "-12", FColor::Red, 0.8f, Angle);
		DrawDebugShapeLocal(World.Get(), Shape);
		EXPECT_EQ(OnlyItem(World.Get()).FontScale, Scale);
		EXPECT_EQ(OnlyItem(World.Get()).Location, P);
	}
}

// The engine keeps a sphere as its line segments: 2 × segments² of them.
TEST(DebugShapes, SphereSegmentsGrowAboveRadiusOneHundred)
{
	// The step lies just past 100: radius 100 still has 8 segments, 101 has 16.
	const std::pair<float, int32> Cases[] = {{30.0f, 8}, {100.0f, 8}, {101.0f, 16}, {300.0f, 16}};
	for (const auto& [Radius, Segments] : Cases)
	{
		SCOPED_TRACE(Radius);
		FFeedbackTestWorld World;
		DrawDebugShapeLocal(World.Get(), RpgDebugShapes::Sphere(P, Radius, Orange, 0.35f));
		const FDebugDrawItem& Item = OnlyItem(World.Get());
		// Segments holds two points per line, hence the halving. With 8 segments that is 128
		// lines, with 16 it is 512.
		EXPECT_EQ(Item.Segments.Num() / 2, 2 * Segments * Segments);
		EXPECT_EQ(Item.Thickness, 0.0f);
	}
}

TEST(DebugShapes, CircleLiesFlatWithoutAxesAndConeHasEightSides)
{
	FFeedbackTestWorld World;
	DrawDebugShapeLocal(World.Get(), RpgDebugShapes::Circle(P, 90.0f, Orange, 0.7f, 4.0f));
	DrawDebugShapeLocal(World.Get(), RpgDebugShapes::Cone(P, FVector(1.0, 0.0, 0.0), 500.0f, 0.87f, Orange, 0.35f));
	const TArray<FDebugDrawItem>& Items = World.Get()->GetDebugDrawList().GetItems();
	ASSERT_EQ(Items.Num(), 2);

	const FDebugDrawItem& Circle = Items[0];
	EXPECT_EQ(Circle.Segments.Num() / 2, 24) << "24 segments and no axis lines";
	// Flat and at a constant distance from P together mean a horizontal ring around P.
	for (const FVector& Point : Circle.Segments)
	{
		EXPECT_DOUBLE_EQ(Point.Z, P.Z);
		EXPECT_NEAR((Point - P).Size(), 90.0, 1e-3);
	}

	// 8 sides: a line from the apex and one along the rim for each. The rim is 15 degrees high.
	const FDebugDrawItem& Cone = Items[1];
	EXPECT_EQ(Cone.Segments.Num() / 2, 16);
	// Heights are taken relative to P. The highest rim point should lie about 500 × 0.2588 = 129.4
	// above the apex, whatever the cone's horizontal opening.
	double MaxZ = 0.0;
	for (const FVector& Point : Cone.Segments)
	{
		MaxZ = FMath::Max(MaxZ, Point.Z - P.Z);
	}
	EXPECT_NEAR(MaxZ, 500.0 * std::sin(0.2617994), 1.0);
}

TEST(DebugShapes, UnknownKindDrawsNothing)
{
	FFeedbackTestWorld World;
	FRpgDebugShape Shape;
	Shape.Kind = static_cast<ERpgDebugKind>(9);
	// A positive lifetime rules out an expired item as the reason for the empty list.
	Shape.Seconds = 1.0f;
	DrawDebugShapeLocal(World.Get(), Shape);
	// A null world must simply return; there is no list to look at for this call.
	DrawDebugShapeLocal(nullptr, RpgDebugShapes::Sphere(P, 30.0f, Orange, 1.0f));
	EXPECT_EQ(World.Get()->GetDebugDrawList().Num(), 0);
}

TEST(DebugShapes, DedicatedServerDrawsNothing)
{
	FFeedbackTestWorld World(NM_DedicatedServer);
	UWorld* W = World.Get();
	// Both routes are tried, the local draw of a record and the calls taking a world, because each
	// could add an item.
	DrawDebugShapeLocal(W, RpgDebugShapes::Line(P, Q, Orange, 1.0f, 2.0f));
	DrawDebugLine(W, P, Q, Orange, 1.0f, 2.0f);
	DrawDebugText(W, P, "7", Orange, 1.0f, 1.0f);
	DrawDebugSphere(W, P, 200.0f, Orange, 1.0f);
	EXPECT_EQ(W->GetDebugDrawList().Num(), 0);
}

// Without the game's own game state there is nothing to multicast through, so a listen server and a
// client draw what they raise themselves.
TEST(DebugShapes, WithoutTheGameStateEveryNetModeDrawsLocally)
{
	for (ENetMode Mode : {NM_Standalone, NM_ListenServer, NM_Client})
	{
		SCOPED_TRACE(static_cast<int32>(Mode));
		FFeedbackTestWorld World(Mode);
		EXPECT_FALSE(CanSendMulticast(World.Get()));
		DrawDebugCircle(World.Get(), P, 90.0f, Orange, 0.7f, 4.0f);
		// One item, not two: the local draw must not be repeated by a sending path.
		EXPECT_EQ(World.Get()->GetDebugDrawList().Num(), 1);
	}
	SendDebugShape(nullptr, RpgDebugShapes::Line(P, Q, Orange, 1.0f, 1.0f));
}

// Each copy counts its own running multicast bodies; nesting counts up and unwinds.
TEST(MulticastReplayDepth, RaisedWhileAScopeLivesAndPerCopy)
{
	// Two worlds in one process play the server and the client, so a counter shared by the process
	// would show up in the client's depth below.
	FFeedbackTestWorld Host(NM_ListenServer);
	FFeedbackTestWorld Client(NM_Client);
	EXPECT_EQ(GetMulticastReplayDepth(Host.Get()), 0);
	{
		FRpgMulticastReplayScope Outer(Host.Get());
		EXPECT_EQ(GetMulticastReplayDepth(Host.Get()), 1);
		{
			// The constructor raises the depth and the destructor lowers it, so the braces here
			// decide when the count falls back from 2 to 1 and then to 0.
			FRpgMulticastReplayScope Inner(Host.Get());
			EXPECT_EQ(GetMulticastReplayDepth(Host.Get()), 2);
		}
		EXPECT_EQ(GetMulticastReplayDepth(Host.Get()), 1);
		EXPECT_EQ(GetMulticastReplayDepth(Client.Get()), 0);
		EXPECT_FALSE(CanSendMulticast(Host.Get()));
	}
	EXPECT_EQ(GetMulticastReplayDepth(Host.Get()), 0);
	EXPECT_EQ(GetMulticastReplayDepth(nullptr), 0);
	// A scope over a null world has nothing to count, on entry or on exit.
	FRpgMulticastReplayScope Nothing(nullptr);
	EXPECT_EQ(GetMulticastReplayDepth(nullptr), 0);
}
