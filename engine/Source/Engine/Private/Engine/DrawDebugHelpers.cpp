/*
 * Turns debug shapes into items made of line segments and adds them to the world's debug draw
 * list. Each draw function rejects bad coordinates, starts an item with MakeItem, appends point
 * pairs with AddSegment, sets an anchor location and hands the item to AddItem. The geometry is
 * worked out once, at the call, so a shape doesn't follow anything that moves later. Points and
 * strings carry no segments, just a location and their own settings.
 */
#include "DrawDebugHelpers.h"

#include "Engine/World.h"

namespace
{
void AddItem(const UWorld* World, FDebugDrawItem&& Item, float LifeTime)
{
	// Without a world the item is silently dropped, so the draw functions can pass a null world.
	if (World)
	{
		World->GetDebugDrawList().Add(std::move(Item), World->GetTimeSeconds(), LifeTime);
	}
}

FDebugDrawItem MakeItem(EDebugDrawKind Kind, const FColor& Color, bool bPersistent, uint8 DepthPriority, float Thickness)
{
	FDebugDrawItem Item;
	Item.Kind = Kind;
	Item.Color = Color;
	Item.bPersistent = bPersistent;
	Item.DepthPriority = DepthPriority;
	Item.Thickness = Thickness;
	return Item;
}

// Segments is a flat list in which each two consecutive points form one line, so points must be
// added in pairs.
void AddSegment(FDebugDrawItem& Item, const FVector& A, const FVector& B)
{
	Item.Segments.Add(A);
	Item.Segments.Add(B);
}

bool AllFinite(std::initializer_list<FVector> Points)
{
	for (const FVector& P : Points)
	{
		if (P.ContainsNaN())
		{
			return false;
		}
	}
	return true;
}
} // namespace

void DrawDebugLine(const UWorld* InWorld, const FVector& LineStart, const FVector& LineEnd, const FColor& Color, bool bPersistentLines, float LifeTime, uint8 DepthPriority, float Thickness)
{
	if (!AllFinite({LineStart, LineEnd}))
	{
		return;
	}
	FDebugDrawItem Item = MakeItem(EDebugDrawKind::Line, Color, bPersistentLines, DepthPriority, Thickness);
	AddSegment(Item, LineStart, LineEnd);
	Item.Location = LineStart;
	AddItem(InWorld, std::move(Item), LifeTime);
}

void DrawDebugPoint(const UWorld* InWorld, const FVector& Position, float Size, const FColor& PointColor, bool bPersistentLines, float LifeTime, uint8 DepthPriority)
{
	if (!AllFinite({Position}))
	{
		return;
	}
	// A point has no line width, so its size travels in the Thickness field.
	FDebugDrawItem Item = MakeItem(EDebugDrawKind::Point, PointColor, bPersistentLines, DepthPriority, Size);
	Item.Location = Position;
	AddItem(InWorld, std::move(Item), LifeTime);
}

void DrawDebugDirectionalArrow(const UWorld* InWorld, const FVector& LineStart, const FVector& LineEnd, float ArrowSize, const FColor& Color, bool bPersistentLines, float LifeTime, uint8 DepthPriority, float Thickness)
{
	if (!AllFinite({LineStart, LineEnd}))
	{
		return;
	}
	FDebugDrawItem Item = MakeItem(EDebugDrawKind::Arrow, Color, bPersistentLines, DepthPriority, Thickness);
	AddSegment(Item, LineStart, LineEnd);
	const FVector Dir = (LineEnd - LineStart).GetSafeNormal();
	// Start and end at the same place give no direction, so the item then has its one segment and
	// no head.
	if (!Dir.IsZero())
	{
		// A nearly vertical arrow is almost parallel to the up vector, and their cross product
		// would shrink towards zero, so another reference axis is used there.
		FVector Up = FMath::Abs(Dir.Z) < 0.99 ? FVector::UpVector : FVector::RightVector;
		const FVector Right = FVector::CrossProduct(Dir, Up).GetSafeNormal();
		Up = FVector::CrossProduct(Right, Dir);
		for (const FVector& Side : {Right, -Right, Up, -Up})
		{
			// Each of the four barbs runs back by ArrowSize and out by half of it. For an arrow
			// along X ending at (100, 0, 0) with size 10, they end at (90, 5, 0), (90, -5, 0),
			// (90, 0, 5) and (90, 0, -5).
			AddSegment(Item, LineEnd, LineEnd - Dir * ArrowSize + Side * ArrowSize * 0.5);
		}
	}
	Item.Location = LineStart;
	AddItem(InWorld, std::move(Item), LifeTime);
}

void DrawDebugBox(const UWorld* InWorld, const FVector& Center, const FVector& Extent, const FColor& Color, bool bPersistentLines, float LifeTime, uint8 DepthPriority, float Thickness)
{
	if (!AllFinite({Center, Extent}))
	{
		return;
	}
	FDebugDrawItem Item = MakeItem(EDebugDrawKind::Box, Color, bPersistentLines, DepthPriority, Thickness);
	// Bits 0, 1 and 2 of the index choose the positive or negative side on X, Y and Z: corner 5 is
	// (+X, -Y, +Z).
	auto Corner = [&](int32 i) { return Center + FVector((i & 1) ? Extent.X : -Extent.X, (i & 2) ? Extent.Y : -Extent.Y, (i & 4) ? Extent.Z : -Extent.Z); };
	for (int32 i = 0; i < 8; ++i)
	{
		for (int32 Bit : {1, 2, 4})
		{
			// An edge joins two corners that differ in one bit. Starting just from the corner
			// where that bit is clear adds each of the 12 edges once; corner 0, for example, links
			// to 1, 2 and 4.
			if (!(i & Bit))
			{
				AddSegment(Item, Corner(i), Corner(i | Bit));
			}
		}
	}
	Item.Location = Center;
	AddItem(InWorld, std::move(Item), LifeTime);
}

void DrawDebugSphere(const UWorld* InWorld, const FVector& Center, float Radius, int32 Segments, const FColor& Color, bool bPersistentLines, float LifeTime, uint8 DepthPriority, float Thickness)
{
	if (!AllFinite({Center}) || !std::isfinite(Radius))
	{
		return;
	}
	// The segment count grows with the square of this value: 4 gives 32 segments, and the limit of
	// 256 gives 131072.
	Segments = FMath::Clamp(Segments, 4, 256);
	FDebugDrawItem Item = MakeItem(EDebugDrawKind::Sphere, Color, bPersistentLines, DepthPriority, Thickness);
	const double Step = 2.0 * UE_PI / Segments;
	// Rings of latitude and meridians.
	for (int32 Lat = 0; Lat < Segments; ++Lat)
	{
		// Latitude covers half a turn from pole to pole while longitude covers a full one, so its
		// step is halved: with 4 segments, 45 degrees against 90.
		const double Theta0 = Lat * Step * 0.5;
		const double Theta1 = (Lat + 1) * Step * 0.5;
		for (int32 Lon = 0; Lon < Segments; ++Lon)
		{
			const double Phi0 = Lon * Step;
			const double Phi1 = (Lon + 1) * Step;
			const FVector P00 = Center + FVector(std::sin(Theta0) * std::cos(Phi0), std::sin(Theta0) * std::sin(Phi0), std::cos(Theta0)) * Radius;
			const FVector P01 = Center + FVector(std::sin(Theta0) * std::cos(Phi1), std::sin(Theta0) * std::sin(Phi1), std::cos(Theta0)) * Radius;
			const FVector P10 = Center + FVector(std::sin(Theta1) * std::cos(Phi0), std::sin(Theta1) * std::sin(Phi0), std::cos(Theta1)) * Radius;
			// Each cell adds just its upper ring piece and one meridian piece, because its
			// neighbours supply the other two sides. At Lat 0 the ring shrinks to the pole itself.
			AddSegment(Item, P00, P01);
			AddSegment(Item, P00, P10);
		}
	}
	Item.Location = Center;
	AddItem(InWorld, std::move(Item), LifeTime);
}

// The axes are used as given, without normalizing, so a true circle of the given radius needs unit
// axes at right angles to each other. Other axes produce an ellipse or a skewed shape.
void DrawDebugCircle(const UWorld* InWorld, const FVector& Center, float Radius, int32 Segments, const FColor& Color, bool bPersistentLines, float LifeTime, uint8 DepthPriority, float Thickness, FVector YAxis, FVector ZAxis, bool bDrawAxis)
{
	if (!AllFinite({Center, YAxis, ZAxis}) || !std::isfinite(Radius))
	{
		return;
	}
	Segments = FMath::Clamp(Segments, 3, 256);
	FDebugDrawItem Item = MakeItem(EDebugDrawKind::Circle, Color, bPersistentLines, DepthPriority, Thickness);
	const double Step = 2.0 * UE_PI / Segments;
	// This is the point at angle zero; the last step of the loop reaches a full turn and closes
	// the circle here.
	FVector Previous = Center + YAxis * Radius;
	for (int32 i = 1; i <= Segments; ++i)
	{
		const FVector Next = Center + (YAxis * std::cos(Step * i) + ZAxis * std::sin(Step * i)) * Radius;
		AddSegment(Item, Previous, Next);
		Previous = Next;
	}
	if (bDrawAxis)
	{
		AddSegment(Item, Center - YAxis * Radius, Center + YAxis * Radius);
		AddSegment(Item, Center - ZAxis * Radius, Center + ZAxis * Radius);
	}
	Item.Location = Center;
	AddItem(InWorld, std::move(Item), LifeTime);
}

void DrawDebugCone(const UWorld* InWorld, const FVector& Origin, const FVector& Direction, float Length, float AngleWidth, float AngleHeight, int32 NumSides, const FColor& Color, bool bPersistentLines, float LifeTime, uint8 DepthPriority, float Thickness)
{
	if (!AllFinite({Origin, Direction}) || !std::isfinite(Length) || !std::isfinite(AngleWidth) || !std::isfinite(AngleHeight))
	{
		return;
	}
	NumSides = FMath::Clamp(NumSides, 3, 256);
	const FVector Dir = Direction.GetSafeNormal();
	// A zero direction has no axis to build the cone around, so nothing is drawn.
	if (Dir.IsZero())
	{
		return;
	}
	FDebugDrawItem Item = MakeItem(EDebugDrawKind::Cone, Color, bPersistentLines, DepthPriority, Thickness);
	const FVector Up = FMath::Abs(Dir.Z) < 0.99 ? FVector::UpVector : FVector::RightVector;
	const FVector Right = FVector::CrossProduct(Up, Dir).GetSafeNormal();
	const FVector Up2 = FVector::CrossProduct(Dir, Right);
	// The tangent grows without bound at a quarter turn, so the angle stops just short of it.
	// Negative angles count as zero and flatten the cone on that axis.
	const double TanW = std::tan(FMath::Clamp(static_cast<double>(AngleWidth), 0.0, UE_PI * 0.499));
	const double TanH = std::tan(FMath::Clamp(static_cast<double>(AngleHeight), 0.0, UE_PI * 0.499));
	TArray<FVector> Rim;
	for (int32 i = 0; i < NumSides; ++i)
	{
		const double A = 2.0 * UE_PI * i / NumSides;
		FVector Offset = Right * (std::cos(A) * TanW) + Up2 * (std::sin(A) * TanH);
		// Normalizing puts every rim point at distance Length from the origin, so Length is
		// measured along the side and not the axis. The angles, in radians, run from the axis to
		// the side: with both at a quarter of pi and a Length of 100, the rim lies about 70.7
		// ahead and 70.7 out.
		Rim.Add(Origin + (Dir + Offset).GetSafeNormal() * Length);
	}
	for (int32 i = 0; i < NumSides; ++i)
	{
		AddSegment(Item, Origin, Rim[i]);
		// The modulo joins the last rim point back to the first.
		AddSegment(Item, Rim[i], Rim[(i + 1) % NumSides]);
	}
	Item.Location = Origin;
	AddItem(InWorld, std::move(Item), LifeTime);
}

void DrawDebugString(const UWorld* InWorld, const FVector& TextLocation, const FString& Text, AActor* TestBaseActor, const FColor& TextColor, float Duration, bool bDrawShadow, float FontScale)
{
	FVector Location = TextLocation;
	if (TestBaseActor)
	{
		// With a base actor, TextLocation is an offset from where the actor is now; the item keeps
		// the sum and not the actor.
		Location += TestBaseActor->GetActorLocation();
	}
	if (!AllFinite({Location}))
	{
		return;
	}
	// Strings are never persistent, so Duration alone decides how long one stays.
	FDebugDrawItem Item = MakeItem(EDebugDrawKind::String, TextColor, false, 0, 0.0f);
	Item.Location = Location;
	Item.Text = Text;
	Item.bDrawShadow = bDrawShadow;
	Item.FontScale = FontScale;
	AddItem(InWorld, std::move(Item), Duration);
}

void FlushPersistentDebugLines(const UWorld* InWorld)
{
	if (InWorld)
	{
		InWorld->GetDebugDrawList().Flush();
	}
}
