#pragma once

#include "Collision/CollisionTypes.h"

#include <memory>
#include <vector>

// The collision geometry of one body, in the body's own (unscaled) space.
enum class EBodyShapeKind : uint8
{
	Box,
	Sphere,
	Capsule,
	Cylinder,
	Cone,
	TriangleMesh,
};

struct FBodyShape
{
	EBodyShapeKind Kind = EBodyShapeKind::Box;
	FVector BoxExtent = FVector(50.0); // half sizes
	double Radius = 50.0;
	// Capsule: hemispheres included. Cylinder and cone: half the height; a cone's base is at -HalfHeight
	// and its apex at +HalfHeight.
	double HalfHeight = 50.0;

	static FBodyShape MakeBox(const FVector& HalfExtent);
	static FBodyShape MakeSphere(double InRadius);
	static FBodyShape MakeCapsule(double InRadius, double InHalfHeight);
	static FBodyShape MakeCylinder(double InRadius, double InHalfHeight);
	static FBodyShape MakeCone(double InRadius, double InHalfHeight);
	// Triangles come in per section through FPhysicsScene::SetBodyMeshSection.
	static FBodyShape MakeTriangleMesh();
	// The simple collision of the basic shape meshes, 100 units across and centred on their origin:
	// "Cube", "Sphere", "Cylinder", "Cone" (the object name, any case). False for any other name.
	static bool MakeBasicShape(const FString& MeshName, FBodyShape& Out);
};

// Everything the scene needs to know about one primitive component. The owner and the component are
// handed back in hits and compared against ignore lists; the scene never dereferences them.
struct FBodyDesc
{
	FBodyShape Shape;
	// World transform. Its scale applies per axis to boxes, spheres (an ellipsoid when uneven),
	// cylinders, cones and meshes. A capsule takes radius x min(|x|, |y|) and half height x |z|.
	// Components whose own scaling rule differs pass their scaled size and a unit scale.
	FTransform Transform;
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	ECollisionChannel ObjectType = ECC_WorldStatic;
	FCollisionResponseContainer Responses;
	AActor* Owner = nullptr;
	UPrimitiveComponent* Component = nullptr;
	// When set, the shape stands at each instance (AddBodyInstance) and not at the body itself.
	bool bInstanced = false;
};

using FPhysicsBodyId = int32;

class FPhysicsScene;

// Whether two sets of query parameters ask the same of every body (everything a query reads from them).
bool SameQueryParams(const FCollisionQueryParams& A, const FCollisionQueryParams& B);
// Whether two sets of responses are the same bit for bit.
bool SameResponses(const FCollisionResponseParams& A, const FCollisionResponseParams& B);

// One mover's recent single sweeps of movement's kind (nearest block, no start test), each with the
// bodies its broadphase walk met. The same sweep made again over bodies none of which has changed, with
// none come into its path, finds the same hit and is answered from here. A copy starts empty.
class FSweepMemo
{
public:
	FSweepMemo() = default;
	FSweepMemo(const FSweepMemo&) {}
	FSweepMemo& operator=(const FSweepMemo&)
	{
		Forget();
		return *this;
	}
	FSweepMemo(FSweepMemo&&) = default;
	FSweepMemo& operator=(FSweepMemo&&) = default;
	void Forget()
	{
		Scene = nullptr;
		Keys.clear();
		Entries.clear();
	}
	// How many sweeps were answered from here.
	int32 NumReused = 0;

private:
	friend class FPhysicsScene;
	struct FEntry
	{
		FVector Start;
		FVector End;
		FQuat Rot;
		FCollisionShape Shape;
		uint64 Stamp = 0;
		std::vector<const void*> Met;
		std::vector<const void*> Clear;
		bool bHit = false;
		FHitResult Hit;
	};
	const FPhysicsScene* Scene = nullptr;
	ECollisionChannel Channel = ECC_WorldStatic;
	FCollisionQueryParams Params;
	FCollisionResponseParams Responses;
	// A digest of each entry's sweep, side by side so that looking one up touches little memory.
	std::vector<uint64> Keys;
	std::vector<FEntry> Entries;
	size_t Next = 0;
};

// The collision world of one UWorld: bodies for primitive components, and the queries the world
// answers. Bodies without query collision are kept but never found. Non-finite transforms, points
// and sizes are refused with a warning; nothing non-finite reaches the geometry.
class FPhysicsScene
{
public:
	FPhysicsScene();
	~FPhysicsScene();
	FPhysicsScene(const FPhysicsScene&) = delete;
	FPhysicsScene& operator=(const FPhysicsScene&) = delete;

	// INDEX_NONE when refused.
	FPhysicsBodyId CreateBody(const FBodyDesc& Desc);
	void DestroyBody(FPhysicsBodyId Body);
	bool IsValidBody(FPhysicsBodyId Body) const;
	int32 GetNumBodies() const;

	bool SetBodyTransform(FPhysicsBodyId Body, const FTransform& WorldTransform);
	bool SetBodyShape(FPhysicsBodyId Body, const FBodyShape& Shape);
	bool SetBodyCollision(FPhysicsBodyId Body, ECollisionEnabled::Type Enabled, ECollisionChannel ObjectType, const FCollisionResponseContainer& Responses);
	bool SetBodyCollisionEnabled(FPhysicsBodyId Body, ECollisionEnabled::Type Enabled);
	bool SetBodyResponseToChannel(FPhysicsBodyId Body, ECollisionChannel Channel, ECollisionResponse Response);
	bool SetBodyOwner(FPhysicsBodyId Body, AActor* Owner, UPrimitiveComponent* Component);
	bool GetBodyDesc(FPhysicsBodyId Body, FBodyDesc& Out) const;

	// Instances of an instanced body, relative to the body's transform. Returns the instance index, or
	// INDEX_NONE when refused.
	int32 AddBodyInstance(FPhysicsBodyId Body, const FTransform& RelativeTransform);
	bool UpdateBodyInstance(FPhysicsBodyId Body, int32 InstanceIndex, const FTransform& RelativeTransform);
	bool ClearBodyInstances(FPhysicsBodyId Body);
	int32 GetBodyInstanceCount(FPhysicsBodyId Body) const;

	// Triangle sections of a mesh body, in the body's local space; a section is replaced whole. A
	// triangle index outside Vertices refuses the section. An empty section clears it.
	bool SetBodyMeshSection(FPhysicsBodyId Body, int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles);
	bool ClearBodyMeshSection(FPhysicsBodyId Body, int32 SectionIndex);

	// Queries. By channel: a body blocks when both its response to the channel and the query's response
	// to its object type are Block, and touches when the weaker of the two is Overlap. Single queries
	// return the first block; multi queries return touches in front of the first block, then that block,
	// sorted along the path. By object type: every body of a listed type counts, and multi queries return
	// all of them sorted along the path. Sweeps give initial overlaps first (Time 0, bStartPenetrating).
	// A single sweep with bFindInitialOverlaps off skips that start test (movement's fast path): a body
	// it starts inside then shows as a hit at Time 0 when the sweep moves further in, and not otherwise.
	bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool LineTraceMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool LineTraceMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;

	bool SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	// The same as above, answered from Memo when it holds this sweep and nothing it met has changed; a
	// sweep not of movement's kind, or with the shortcuts off, is made as ever.
	bool SweepSingleByChannel(FSweepMemo& Memo, FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const;
	bool SweepMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool SweepMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;

	// Overlap multi returns one result per body element touched (an actor may appear more than once).
	bool OverlapMultiByChannel(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool OverlapMultiByObjectType(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;
	bool OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;

	// The smallest move that takes the shape out of every blocking body it overlaps (summed over
	// contacts, a few rounds). False when nothing blocks the shape where it is; OutAdjustment is then zero.
	bool ComputePenetrationAdjustment(FVector& OutAdjustment, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam, const FCollisionResponseParams& ResponseParam = FCollisionResponseParams::DefaultResponseParam) const;

	// What a query can find changes with every body that is added, removed, moved or changed: the stamp
	// grows with each such change. IsUnchangedSince is true only when nothing that a query within Box
	// (x and y; any z) could meet has changed since the stamp, so that the same query would give the same
	// answer again. A stamp of another scene is never unchanged.
	uint64 GetChangeStamp() const;
	bool IsUnchangedSince(uint64 Stamp, const FBox& Box) const;

	// Shortcuts that change no answer: a sweep skips the exact cast against a body its path provably
	// never comes near (that cast would find nothing), a round shape's overlap and push-out tests skip the
	// bodies it provably stays clear of, and sweeps made while a region is pinned take their broadphase and
	// ground-mesh candidates, in the trees' own order, from one walk over the region. Off, every query
	// walks the whole trees and tests every candidate (tests compare the two).
	void SetQueryShortcuts(bool bOn);

	// Pins Box for the sweeps that follow until Unpin; a sweep reaching outside it moves the region round
	// itself (at Box's size), and one made after any change to the scene walks the tree as ever.
	void PinQueryRegion(const FBox& Box) const;
	void UnpinQueryRegion() const;
	struct FPinnedRegion
	{
		FPinnedRegion(const FPhysicsScene& InScene, const FBox& Box) : Scene(InScene) { Scene.PinQueryRegion(Box); }
		~FPinnedRegion() { Scene.UnpinQueryRegion(); }
		FPinnedRegion(const FPinnedRegion&) = delete;
		FPinnedRegion& operator=(const FPinnedRegion&) = delete;
		const FPhysicsScene& Scene;
	};

	struct FImpl;

private:
	std::unique_ptr<FImpl> Impl;
};
