/*
 * Packs debug drawings into FRpgDebugShape records and draws such records with the engine. The
 * short DrawDebug overloads build a record through the RpgDebugShapes functions and pass it to
 * SendDebugShape, while DrawDebugShapeLocal turns a record into the matching engine call. The
 * record's fields change meaning with Kind, so a builder and its case in the switch must be
 * changed together.
 */
#include "RpgDebugShapes.h"

#include "DrawDebugHelpers.h"
#include "Engine/World.h"
#include "RpgGameState.h"

namespace RpgDebugShapes
{
FRpgDebugShape Line(const FVector& A, const FVector& B, const FColor& Color, float Seconds, float Thickness)
{
	FRpgDebugShape Shape;
	Shape.Kind = ERpgDebugKind::Line;
	Shape.A = A;
	Shape.B = B;
	Shape.Color = Color;
	Shape.Seconds = Seconds;
	Shape.Thickness = Thickness;
	return Shape;
}

// Angle carries the text scale here, since this kind has no angle of its own.
FRpgDebugShape Text(const FVector& Location, const FString& Text, const FColor& Color, float Seconds, float Scale)
{
	FRpgDebugShape Shape;
	Shape.Kind = ERpgDebugKind::String;
	Shape.A = Location;
	Shape.Text = Text;
	Shape.Color = Color;
	Shape.Seconds = Seconds;
	Shape.Angle = Scale;
	return Shape;
}

// Thickness is not set, because the sphere case draws with a fixed 0.
FRpgDebugShape Sphere(const FVector& Centre, float Radius, const FColor& Color, float Seconds)
{
	FRpgDebugShape Shape;
	Shape.Kind = ERpgDebugKind::Sphere;
	Shape.A = Centre;
	Shape.Size = Radius;
	Shape.Color = Color;
	Shape.Seconds = Seconds;
	return Shape;
}

FRpgDebugShape Circle(const FVector& Centre, float Radius, const FColor& Color, float Seconds, float Thickness)
{
	FRpgDebugShape Shape;
	Shape.Kind = ERpgDebugKind::Circle;
	Shape.A = Centre;
	Shape.Size = Radius;
	Shape.Color = Color;
	Shape.Seconds = Seconds;
	Shape.Thickness = Thickness;
	return Shape;
}

// Size is the length of the arrow head, not of the shaft, which runs from A to B.
FRpgDebugShape Arrow(const FVector& A, const FVector& B, float HeadSize, const FColor& Color, float Seconds, float Thickness)
{
	FRpgDebugShape Shape;
	Shape.Kind = ERpgDebugKind::Arrow;
	Shape.A = A;
	Shape.B = B;
	Shape.Size = HeadSize;
	Shape.Color = Color;
	Shape.Seconds = Seconds;
	Shape.Thickness = Thickness;
	return Shape;
}

// B holds a direction here, not a second point, and Size is the length along it. HalfAngle reaches
// the engine's cone call unconverted, so it must be in radians.
FRpgDebugShape Cone(const FVector& Origin, const FVector& Direction, float Length, float HalfAngle, const FColor& Color, float Seconds)
{
	FRpgDebugShape Shape;
	Shape.Kind = ERpgDebugKind::Cone;
	Shape.A = Origin;
	Shape.B = Direction;
	Shape.Size = Length;
	Shape.Angle = HalfAngle;
	Shape.Color = Color;
	Shape.Seconds = Seconds;
	return Shape;
}
} // namespace RpgDebugShapes

// This overload and the ones below share names with engine functions and differ only in their
// parameters. They take no persistence flag or depth priority, and they send the shape instead of
// drawing it.
void DrawDebugLine(const UWorld* World, const FVector& A, const FVector& B, const FColor& Color, float Seconds, float Thickness)
{
	SendDebugShape(World, RpgDebugShapes::Line(A, B, Color, Seconds, Thickness));
}

void DrawDebugText(const UWorld* World, const FVector& Location, const FString& Text, const FColor& Color, float Seconds, float Scale)
{
	SendDebugShape(World, RpgDebugShapes::Text(Location, Text, Color, Seconds, Scale));
}

void DrawDebugSphere(const UWorld* World, const FVector& Centre, float Radius, const FColor& Color, float Seconds)
{
	SendDebugShape(World, RpgDebugShapes::Sphere(Centre, Radius, Color, Seconds));
}

void DrawDebugCircle(const UWorld* World, const FVector& Centre, float Radius, const FColor& Color, float Seconds, float Thickness)
{
	SendDebugShape(World, RpgDebugShapes::Circle(Centre, Radius, Color, Seconds, Thickness));
}

void DrawDebugArrow(const UWorld* World, const FVector& A, const FVector& B, float HeadSize, const FColor& Color, float Seconds, float Thickness)
{
	SendDebugShape(World, RpgDebugShapes::Arrow(A, B, HeadSize, Color, Seconds, Thickness));
}

void DrawDebugCone(const UWorld* World, const FVector& Origin, const FVector& Direction, float Length, float HalfAngle, const FColor& Color, float Seconds)
{
	SendDebugShape(World, RpgDebugShapes::Cone(Origin, Direction, Length, HalfAngle, Color, Seconds));
}

// Draws one record on this machine. The calls below pass the persistence flag and depth priority,
// which selects the engine's functions; an argument list matching the short overloads above would
// send the shape again instead of drawing it.
void DrawDebugShapeLocal(const UWorld* World, const FRpgDebugShape& Shape)
{
	// A dedicated server has nothing to draw on.
	if (!World || World->IsNetMode(NM_DedicatedServer))
	{
		return;
	}
	constexpr bool bPersistent = false;
	constexpr uint8 DepthPriority = 0;
	switch (Shape.Kind)
	{
	case ERpgDebugKind::Line:
		DrawDebugLine(World, Shape.A, Shape.B, Shape.Color, bPersistent, Shape.Seconds, DepthPriority, Shape.Thickness);
		break;
	case ERpgDebugKind::String:
		// With no base actor the location is in world space. A scale of zero or less falls back to
		// 1, so a record without a scale still gives readable text.
		DrawDebugString(World, Shape.A, Shape.Text, nullptr, Shape.Color, Shape.Seconds, true, Shape.Angle > 0.0f ? Shape.Angle : 1.0f);
		break;
	case ERpgDebugKind::Sphere:
		// Spheres with a radius above 100 get 16 segments so they still look round; a radius of
		// exactly 100 gets 8.
		DrawDebugSphere(World, Shape.A, Shape.Size, Shape.Size > 100.0f ? 16 : 8, Shape.Color, bPersistent, Shape.Seconds, DepthPriority, 0.0f);
		break;
	case ERpgDebugKind::Circle:
		// The X and Y axes lay the circle flat on the ground plane.
		DrawDebugCircle(World, Shape.A, Shape.Size, 24, Shape.Color, bPersistent, Shape.Seconds, DepthPriority, Shape.Thickness, FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0), false);
		break;
	case ERpgDebugKind::Arrow:
		DrawDebugDirectionalArrow(World, Shape.A, Shape.B, Shape.Size, Shape.Color, bPersistent, Shape.Seconds, DepthPriority, Shape.Thickness);
		break;
	case ERpgDebugKind::Cone:
		// Only the first of the two cone angles comes from the record. The second is fixed, so the
		// cone is a fan whose width varies and whose height angle does not.
		DrawDebugCone(World, Shape.A, Shape.B, Shape.Size, Shape.Angle, 0.2617994f, 8, Shape.Color, bPersistent, Shape.Seconds, DepthPriority, 0.0f);
		break;
	// A kind with no case here draws nothing.
	default:
		break;
	}
}
