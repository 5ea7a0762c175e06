#include "Collision/PhysicsScene.h"

#include "Collision/BulletShapes.h"
#include "Collision/CapsuleTriangleSweep.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <optional>
#include <unordered_map>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogCollision, Log, All);

// ---------------------------------------------------------------------------------------------------
// Body shapes

FBodyShape FBodyShape::MakeBox(const FVector& HalfExtent)
{
	FBodyShape S;
	S.Kind = EBodyShapeKind::Box;
	S.BoxExtent = HalfExtent.GetAbs();
	return S;
}

FBodyShape FBodyShape::MakeSphere(double InRadius)
{
	FBodyShape S;
	S.Kind = EBodyShapeKind::Sphere;
	S.Radius = std::fabs(InRadius);
	return S;
}

FBodyShape FBodyShape::MakeCapsule(double InRadius, double InHalfHeight)
{
	FBodyShape S;
	S.Kind = EBodyShapeKind::Capsule;
	S.Radius = std::fabs(InRadius);
	S.HalfHeight = FMath::Max(S.Radius, std::fabs(InHalfHeight));
	return S;
}

FBodyShape FBodyShape::MakeCylinder(double InRadius, double InHalfHeight)
{
	FBodyShape S;
	S.Kind = EBodyShapeKind::Cylinder;
	S.Radius = std::fabs(InRadius);
	S.HalfHeight = std::fabs(InHalfHeight);
	return S;
}

FBodyShape FBodyShape::MakeCone(double InRadius, double InHalfHeight)
{
	FBodyShape S;
	S.Kind = EBodyShapeKind::Cone;
	S.Radius = std::fabs(InRadius);
	S.HalfHeight = std::fabs(InHalfHeight);
	return S;
}

FBodyShape FBodyShape::MakeTriangleMesh()
{
	FBodyShape S;
	S.Kind = EBodyShapeKind::TriangleMesh;
	return S;
}

bool FBodyShape::MakeBasicShape(const FString& MeshName, FBodyShape& Out)
{
	const FName Name(MeshName);
	if (Name == FName("Cube"))
	{
		Out = MakeBox(FVector(50.0));
	}
	else if (Name == FName("Sphere"))
	{
		Out = MakeSphere(50.0);
	}
	else if (Name == FName("Cylinder"))
	{
		Out = MakeCylinder(50.0, 50.0);
	}
	else if (Name == FName("Cone"))
	{
		Out = MakeCone(50.0, 50.0);
	}
	else
	{
		return false;
	}
	return true;
}

// ---------------------------------------------------------------------------------------------------
// Scene internals

namespace
{
struct FRawHit
{
	const btCollisionObject* Object = nullptr;
	double Fraction = 1.0;
	FVector Point;
	FVector Normal;
	int32 Triangle = -1;
	double Depth = 0.0;
	bool bStart = false;
	ECollisionResponse Response = ECR_Block;
};

bool IsFinite(double V)
{
	return std::isfinite(V);
}

bool IsFiniteTransform(const FTransform& T)
{
	return !T.ContainsNaN();
}

bool IsFiniteShape(const FBodyShape& S)
{
	return !S.BoxExtent.ContainsNaN() && IsFinite(S.Radius) && IsFinite(S.HalfHeight);
}

bool IsFiniteShape(const FCollisionShape& S)
{
	return !S.HalfExtent.ContainsNaN() && IsFinite(S.Radius) && IsFinite(S.HalfHeight);
}

inline btVector3 ToBt(const FVector& V)
{
	return btVector3(V.X, V.Y, V.Z);
}

inline FVector FromBt(const btVector3& V)
{
	return FVector(V.x(), V.y(), V.z());
}

inline btQuaternion ToBt(const FQuat& Q)
{
	FQuat N = Q.GetNormalized();
	return btQuaternion(N.X, N.Y, N.Z, N.W);
}

inline btTransform ToBt(const FQuat& Q, const FVector& Location)
{
	return btTransform(ToBt(Q), ToBt(Location));
}

// Smallest size a convex piece keeps, so that Bullet never sees a degenerate shape.
constexpr double MinShapeSize = 0.01;
// Bullet's own gap around boxes and implicit shapes, in our units.
constexpr double ShapeMargin = 0.04;
} // namespace

struct FMeshSectionData
{
	std::vector<btVector3> Vertices; // scaled into the body's local space
	std::vector<int32> Indices;		 // three per triangle, degenerate triangles left out
	std::vector<FVector> SourceVertices;
	std::vector<int32> SourceIndices;
	std::unique_ptr<btTriangleIndexVertexArray> Array;
};

// What a move reads of an element (its shape, whether it is in the world) comes first, on the cache line
// where the object's transform starts.
struct FBodyElement
{
	std::unique_ptr<btCollisionShape> Shape;
	std::unique_ptr<FMeshSectionData> Mesh;
	bool bInWorld = false;
	int32 Index = INDEX_NONE;
	btCollisionObject Object;
	FTransform Relative; // instances only
};

struct FBody
{
	FPhysicsBodyId Id = INDEX_NONE;
	FBodyDesc Desc;
	// The latest change to what queries meet of it (the scene's stamp then).
	uint64 Changed = 0;
	std::vector<std::unique_ptr<FBodyElement>> Elements;
};

struct FPhysicsScene::FImpl
{
	btDefaultCollisionConfiguration Config;
	btCollisionDispatcher Dispatcher{&Config};
	btNullPairCache PairCache;
	btDbvtBroadphase Broadphase{&PairCache};
	mutable btCollisionWorld World{&Dispatcher, &Broadphase, &Config};
	// Bodies added or removed since the broadphase tree was last rebuilt. Bullet's tree only stays
	// balanced when a dynamics step runs, which never happens here.
	mutable int32 TreeChanges = 0;
	std::unordered_map<FPhysicsBodyId, std::unique_ptr<FBody>> Bodies;
	// A direct-mapped front to Bodies: movement looks up every moving body every tick.
	static constexpr size_t FoundSlots = 4096;
	mutable std::vector<std::pair<FPhysicsBodyId, FBody*>> Found = std::vector<std::pair<FPhysicsBodyId, FBody*>>(FoundSlots, {INDEX_NONE, nullptr});
	FPhysicsBodyId NextId = 1;

	// Change stamps: the latest change whose bounds touched each (hashed) square of the ground plan, and
	// the latest that touched everything (a large body, a rebuilt tree: the order of equal hits may
	// change). Every scene starts its stamps far beyond those of any scene before it.
	static constexpr double StampCellWidth = 1024.0;
	static constexpr int32 StampCells = 4096;
	static constexpr int64 MaxStampedCells = 64;
	mutable uint64 Stamp = 0;
	mutable uint64 EverythingStamp = 0;
	std::vector<uint64> CellStamps = std::vector<uint64>(StampCells, 0);
	bool bQueryShortcuts = true;

	// A mesh's triangle leaves whose bounds meet a pinned region (in the mesh's space), in the order its
	// tree walk meets them.
	struct FPinnedMesh
	{
		const btCollisionObject* Object = nullptr;
		const FMeshSectionData* Data = nullptr; // null: this mesh is walked as ever
		btVector3 Min;
		btVector3 Max;
		const std::vector<int>* Nodes = nullptr;
	};

	// Walks of a mesh's tree over a box a little larger than the region that asked for it, kept for the
	// regions after it that lie inside (the same character a tick later, its neighbours). A walk belongs
	// to one element as it was: any change to the body gives it a new stamp.
	struct FMeshWalk
	{
		const btCollisionObject* Object = nullptr;
		const btCollisionShape* Shape = nullptr;
		uint64 Changed = 0;
		const FMeshSectionData* Data = nullptr;
		btVector3 Min;
		btVector3 Max;
		std::vector<int> Nodes;
		uint64 LastUsed = 0;
	};
	// Kept per mesh, per square of the ground plan the region's middle falls in, per size of region.
	static constexpr size_t MeshWalkSlots = 2048;
	static constexpr btScalar MeshWalkCell = 64.0;
	static constexpr btScalar MeshWalkStep = 32.0;
	mutable std::vector<std::unique_ptr<FMeshWalk>> MeshWalks = std::vector<std::unique_ptr<FMeshWalk>>(MeshWalkSlots);
	// Raised with every pinned region; walks used under the current one are never replaced.
	mutable uint64 RegionSerial = 0;

	// The broadphase leaves whose bounds meet a pinned region, in the order the tree walk meets them.
	struct FPinnedRegion
	{
		bool bActive = false;
		// The walk waits for the first sweep (a character that stands on a remembered floor makes none).
		bool bGathered = false;
		uint64 Stamp = 0;
		btVector3 Min;
		btVector3 Max;
		// Half the size first asked for.
		btVector3 Half;
		std::vector<const btDbvtNode*> Leaves;
		std::vector<const btDbvtNode*> Stack;
		std::vector<FPinnedMesh> Meshes;
	};
	mutable FPinnedRegion Pinned;
	// The storage single-hit queries collect into, kept so that a query allocates nothing.
	mutable std::vector<FRawHit> SingleHits;

	void Gather() const
	{
		FPinnedRegion& P = Pinned;
		const btVector3 Min = P.Min, Max = P.Max;
		P.Leaves.clear();
		P.Meshes.clear();
		// Children go on the stack first then second, as the tree's own ray walk pushes them, so the leaves
		// come out in the order that walk visits them; any sweep's leaves are then a subsequence.
		// A child is tested before it goes on the stack (both children's bounds are fetched together); the
		// nodes that pass come off it in the same order as before.
		const auto Meets = [&Min, &Max](const btDbvtNode* Node) {
			const btVector3& Lo = Node->volume.Mins();
			const btVector3& Hi = Node->volume.Maxs();
			return !(Lo.x() > Max.x() || Lo.y() > Max.y() || Lo.z() > Max.z() || Hi.x() < Min.x() || Hi.y() < Min.y() || Hi.z() < Min.z());
		};
		for (const btDbvt& Set : const_cast<btDbvtBroadphase&>(Broadphase).m_sets)
		{
			if (!Set.m_root || !Meets(Set.m_root))
			{
				continue;
			}
			P.Stack.assign(1, Set.m_root);
			while (!P.Stack.empty())
			{
				const btDbvtNode* Node = P.Stack.back();
				P.Stack.pop_back();
				if (Node->isinternal())
				{
					const bool bFirst = Meets(Node->childs[0]);
					const bool bSecond = Meets(Node->childs[1]);
					if (bFirst)
					{
						P.Stack.push_back(Node->childs[0]);
					}
					if (bSecond)
					{
						P.Stack.push_back(Node->childs[1]);
					}
				}
				else
				{
					P.Leaves.push_back(Node);
				}
			}
		}
		P.Stamp = Stamp;
		P.bGathered = true;
	}

	// The pinned triangles of a mesh element met by a sweep of the pinned region; null when there are none
	// to give (no region, or a tree this walk does not know).
	const FPinnedMesh* PinnedMesh(const btCollisionObject* Object, btBvhTriangleMeshShape* Shape, const btTransform& ToLocal) const
	{
		FPinnedRegion& P = Pinned;
		if (!P.bActive || !P.bGathered || P.Stamp != Stamp)
		{
			return nullptr;
		}
		for (const FPinnedMesh& M : P.Meshes)
		{
			if (M.Object == Object)
			{
				return M.Data ? &M : nullptr;
			}
		}
		FPinnedMesh& M = P.Meshes.emplace_back();
		M.Object = Object;
		const FBody* Body = static_cast<const FBody*>(Object->getUserPointer());
		if (!Body)
		{
			return nullptr;
		}
		btVector3 Min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
		btVector3 Max = -Min;
		for (int c = 0; c < 8; ++c)
		{
			const btVector3 Corner = ToLocal * btVector3(c & 1 ? P.Max.x() : P.Min.x(), c & 2 ? P.Max.y() : P.Min.y(), c & 4 ? P.Max.z() : P.Min.z());
			Min.setMin(Corner);
			Max.setMax(Corner);
		}
		// The walk covers every region of up to this size (rounded up) whose middle lies in the same cell.
		btVector3 CellMin, CellMax;
		uint64 Key = reinterpret_cast<uintptr_t>(Object);
		for (int a = 0; a < 3; ++a)
		{
			const btScalar Middle = (Min[a] + Max[a]) * btScalar(0.5);
			const btScalar Half = std::ceil((Max[a] - Min[a]) * btScalar(0.5) / MeshWalkStep + btScalar(0.5)) * MeshWalkStep;
			const btScalar Cell = std::floor(Middle / MeshWalkCell);
			if (!(std::fabs(Cell) < btScalar(1e12)))
			{
				return nullptr;
			}
			CellMin[a] = Cell * MeshWalkCell - Half;
			CellMax[a] = (Cell + 1) * MeshWalkCell + Half;
			Key = (Key ^ static_cast<uint64>(static_cast<int64>(Cell))) * 0x9E3779B97F4A7C15ull;
			Key = (Key ^ static_cast<uint64>(Half)) * 0xC2B2AE3D27D4EB4Full;
		}
		std::unique_ptr<FMeshWalk>& Slot = MeshWalks[(Key >> 32) % MeshWalkSlots];
		const auto Covers = [&](const FMeshWalk& W) {
			return W.Object == Object && W.Shape == Shape && W.Changed == Body->Changed && W.Min.x() <= Min.x() && W.Min.y() <= Min.y() && W.Min.z() <= Min.z() && W.Max.x() >= Max.x() && W.Max.y() >= Max.y() && W.Max.z() >= Max.z();
		};
		if (!Slot || !Covers(*Slot))
		{
			if (Slot && Slot->LastUsed == RegionSerial)
			{
				// Held by another mesh of this region: this one is walked as ever.
				return nullptr;
			}
			if (!Slot)
			{
				Slot = std::make_unique<FMeshWalk>();
			}
			if (!WalkMesh(*Slot, Object, Shape, *Body, CellMin, CellMax) || !Covers(*Slot))
			{
				return nullptr;
			}
		}
		FMeshWalk* Walk = Slot.get();
		Walk->LastUsed = RegionSerial;
		M.Data = Walk->Data;
		M.Min = Walk->Min;
		M.Max = Walk->Max;
		M.Nodes = &Walk->Nodes;
		return &M;
	}

	// The leaves of the element's tree whose bounds meet [Min, Max], in the order its own walk meets them.
	static bool WalkMesh(FMeshWalk& W, const btCollisionObject* Object, btBvhTriangleMeshShape* Shape, const FBody& Body, const btVector3& Min, const btVector3& Max)
	{
		W.Object = nullptr;
		W.Nodes.clear();
		const FMeshSectionData* Data = nullptr;
		for (size_t i = 0; i < Body.Elements.size(); ++i)
		{
			const FBodyElement& E = *Body.Elements[i];
			if (&E.Object == Object && E.Mesh && E.Shape.get() == Shape)
			{
				Data = E.Mesh.get();
			}
		}
		btQuantizedBvh* Bvh = Shape->getOptimizedBvh();
		if (!Data || !Bvh || !Bvh->isQuantized() || Bvh->getQuantizedNodeArray().size() == 0)
		{
			return false;
		}
		unsigned short QMin[3], QMax[3];
		Bvh->quantizeWithClamp(QMin, Min, 0);
		Bvh->quantizeWithClamp(QMax, Max, 1);
		// The nodes lie depth first; a node that misses is skipped with all below it.
		const auto& Nodes = Bvh->getQuantizedNodeArray();
		const int End = Nodes[0].isLeafNode() ? 1 : Nodes[0].getEscapeIndex();
		for (int i = 0; i < End;)
		{
			const btQuantizedBvhNode& N = Nodes[i];
			const bool bMeets = testQuantizedAabbAgainstQuantizedAabb(QMin, QMax, N.m_quantizedAabbMin, N.m_quantizedAabbMax);
			if (N.isLeafNode())
			{
				if (bMeets)
				{
					W.Nodes.push_back(i);
				}
				++i;
			}
			else
			{
				i += bMeets ? 1 : N.getEscapeIndex();
			}
		}
		W.Object = Object;
		W.Shape = Shape;
		W.Changed = Body.Changed;
		W.Data = Data;
		W.Min = Min;
		W.Max = Max;
		return true;
	}

	// True when the pinned leaves hold every leaf a sweep over [Min, Max] could meet (gathered now if not yet).
	// A query outside the region moves it there, at its first size: a character pushed out of a crowd asks
	// again and again round where it went, and one walk then serves them all.
	bool PinnedCovers(const btVector3& Min, const btVector3& Max) const
	{
		FPinnedRegion& P = Pinned;
		if (!P.bActive)
		{
			return false;
		}
		if (Min.x() < P.Min.x() || Min.y() < P.Min.y() || Min.z() < P.Min.z() || Max.x() > P.Max.x() || Max.y() > P.Max.y() || Max.z() > P.Max.z())
		{
			const btVector3 Middle = (Min + Max) * btScalar(0.5);
			btVector3 Half = (Max - Min) * btScalar(0.5);
			Half.setMax(P.Half);
			P.Min = Middle - Half;
			P.Max = Middle + Half;
			// However the halving rounds, the query lies inside.
			P.Min.setMin(Min);
			P.Max.setMax(Max);
			P.bGathered = false;
			P.Meshes.clear();
			++RegionSerial;
		}
		if (!P.bGathered)
		{
			Gather();
		}
		return P.Stamp == Stamp;
	}

	FImpl()
	{
		// Pairs are never wanted (queries only), so a moved body must not look for new ones.
		Broadphase.m_deferedcollide = true;
		static std::atomic<uint64> NextStampBase{0};
		Stamp = NextStampBase.fetch_add(uint64(1) << 40) + (uint64(1) << 40);
		EverythingStamp = Stamp;
	}

	// Visits the hashed squares under [Min, Max] in x and y; false (visiting none) when there are too many.
	template <typename F>
	static bool ForEachStampCell(double MinX, double MinY, double MaxX, double MaxY, F&& Visit)
	{
		const double X0 = std::floor(MinX / StampCellWidth), X1 = std::floor(MaxX / StampCellWidth);
		const double Y0 = std::floor(MinY / StampCellWidth), Y1 = std::floor(MaxY / StampCellWidth);
		if (!(X1 - X0 < MaxStampedCells && Y1 - Y0 < MaxStampedCells && X0 <= X1 && Y0 <= Y1) || !(std::fabs(X0) < 1e15 && std::fabs(Y0) < 1e15))
		{
			return false;
		}
		for (int64 y = static_cast<int64>(Y0); y <= static_cast<int64>(Y1); ++y)
		{
			for (int64 x = static_cast<int64>(X0); x <= static_cast<int64>(X1); ++x)
			{
				const uint64 H = (static_cast<uint64>(x) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64>(y) * 0xC2B2AE3D27D4EB4Full);
				Visit(static_cast<size_t>((H >> 32) % StampCells));
			}
		}
		return true;
	}

	void MarkEverything() const { EverythingStamp = ++Stamp; }

	// A change to what queries find within the element's bounds (as the broadphase holds them).
	void MarkElement(const FBodyElement& E)
	{
		const btBroadphaseProxy* Proxy = E.bInWorld ? E.Object.getBroadphaseHandle() : nullptr;
		if (!Proxy)
		{
			return;
		}
		const uint64 Now = ++Stamp;
		if (FBody* Body = static_cast<FBody*>(E.Object.getUserPointer()))
		{
			Body->Changed = Now;
		}
		if (!ForEachStampCell(Proxy->m_aabbMin.x(), Proxy->m_aabbMin.y(), Proxy->m_aabbMax.x(), Proxy->m_aabbMax.y(), [this, Now](size_t Cell) { CellStamps[Cell] = Now; }))
		{
			EverythingStamp = Now;
		}
	}

	void MarkBody(const FBody& Body)
	{
		for (const auto& E : Body.Elements)
		{
			MarkElement(*E);
		}
	}

	~FImpl()
	{
		for (auto& Pair : Bodies)
		{
			for (auto& Element : Pair.second->Elements)
			{
				RemoveFromWorld(*Element);
			}
		}
	}

	// Rebuilt once the changes reach a quarter of the tree, so a world built body by body (thousands of
	// instances) is queried through a balanced tree; the cost per added body stays logarithmic.
	void PrepareForQuery() const
	{
		btDbvt& Tree = const_cast<btDbvtBroadphase&>(Broadphase).m_sets[0];
		if (TreeChanges > 16 && TreeChanges * 4 >= Tree.m_leaves)
		{
			Tree.optimizeTopDown();
			TreeChanges = 0;
			MarkEverything();
		}
	}

	FBody* Find(FPhysicsBodyId Id) const
	{
		std::pair<FPhysicsBodyId, FBody*>& Slot = Found[static_cast<size_t>(Id) % FoundSlots];
		if (Slot.first == Id)
		{
			return Slot.second;
		}
		auto It = Bodies.find(Id);
		if (It == Bodies.end())
		{
			return nullptr;
		}
		Slot = {Id, It->second.get()};
		return Slot.second;
	}

	void RemoveFromWorld(FBodyElement& E)
	{
		if (E.bInWorld)
		{
			MarkElement(E);
			World.removeCollisionObject(&E.Object);
			++TreeChanges;
			E.bInWorld = false;
		}
	}

	static FTransform ElementWorldTransform(const FBody& Body, const FBodyElement& E)
	{
		return Body.Desc.bInstanced ? E.Relative * Body.Desc.Transform : Body.Desc.Transform;
	}

	// Convex geometry with the world scale baked in; null for a shape too thin to keep.
	static std::unique_ptr<btCollisionShape> MakeConvex(const FBodyShape& S, const FVector& Scale)
	{
		const FVector A = Scale.GetAbs();
		switch (S.Kind)
		{
		case EBodyShapeKind::Box:
		{
			const FVector E = S.BoxExtent * A;
			const btVector3 Half(FMath::Max(E.X, MinShapeSize), FMath::Max(E.Y, MinShapeSize), FMath::Max(E.Z, MinShapeSize));
			auto Box = std::make_unique<btBoxShape>(Half);
			Box->setMargin(FMath::Min(ShapeMargin, Half.minAxis() == 0 ? Half.x() * 0.25 : Half[Half.minAxis()] * 0.25));
			return Box;
		}
		case EBodyShapeKind::Sphere:
		{
			const FVector R = A * S.Radius;
			if (R.GetMin() < MinShapeSize)
			{
				return nullptr;
			}
			if (FMath::IsNearlyEqual(R.X, R.Y, R.X * 1e-9) && FMath::IsNearlyEqual(R.X, R.Z, R.X * 1e-9))
			{
				return std::make_unique<btSphereShape>(R.X);
			}
			return std::make_unique<FBtScaledUnitShape>(FBtScaledUnitShape::Sphere, ToBt(R), ShapeMargin);
		}
		case EBodyShapeKind::Capsule:
		{
			const double R = S.Radius * FMath::Min(A.X, A.Y);
			const double HH = FMath::Max(R, S.HalfHeight * A.Z);
			if (R < MinShapeSize)
			{
				return nullptr;
			}
			return std::make_unique<btCapsuleShapeZ>(R, 2.0 * (HH - R));
		}
		case EBodyShapeKind::Cylinder:
		case EBodyShapeKind::Cone:
		{
			const FVector Semi(S.Radius * A.X, S.Radius * A.Y, S.HalfHeight * A.Z);
			if (Semi.GetMin() < MinShapeSize)
			{
				return nullptr;
			}
			return std::make_unique<FBtScaledUnitShape>(S.Kind == EBodyShapeKind::Cone ? FBtScaledUnitShape::Cone : FBtScaledUnitShape::Cylinder, ToBt(Semi), ShapeMargin);
		}
		default:
			return nullptr;
		}
	}

	static bool BuildMeshShape(FBodyElement& E, const FVector& Scale)
	{
		FMeshSectionData& M = *E.Mesh;
		M.Vertices.clear();
		M.Indices.clear();
		M.Vertices.reserve(M.SourceVertices.size());
		for (const FVector& V : M.SourceVertices)
		{
			M.Vertices.push_back(ToBt(V * Scale));
		}
		M.Indices.reserve(M.SourceIndices.size());
		for (size_t i = 0; i + 2 < M.SourceIndices.size(); i += 3)
		{
			const int32 I0 = M.SourceIndices[i], I1 = M.SourceIndices[i + 1], I2 = M.SourceIndices[i + 2];
			const btVector3 N = (M.Vertices[I1] - M.Vertices[I0]).cross(M.Vertices[I2] - M.Vertices[I0]);
			if (N.length2() <= 1e-12)
			{
				continue;
			}
			M.Indices.push_back(I0);
			M.Indices.push_back(I1);
			M.Indices.push_back(I2);
		}
		E.Shape.reset();
		M.Array.reset();
		if (M.Indices.empty())
		{
			return false;
		}
		M.Array = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(M.Indices.size() / 3), M.Indices.data(), static_cast<int>(3 * sizeof(int32)), static_cast<int>(M.Vertices.size()), reinterpret_cast<btScalar*>(M.Vertices.data()), static_cast<int>(sizeof(btVector3)));
		E.Shape = std::make_unique<btBvhTriangleMeshShape>(M.Array.get(), true, true);
		return true;
	}

	// Rebuilds the element's geometry and places it; it joins the world only when queries can find it.
	void RefreshElement(FBody& Body, FBodyElement& E, bool bRebuildShape)
	{
		RemoveFromWorld(E);
		const FTransform T = ElementWorldTransform(Body, E);
		if (bRebuildShape)
		{
			if (Body.Desc.Shape.Kind == EBodyShapeKind::TriangleMesh)
			{
				if (E.Mesh)
				{
					BuildMeshShape(E, T.Scale3D);
				}
			}
			else
			{
				E.Shape = MakeConvex(Body.Desc.Shape, T.Scale3D);
			}
		}
		if (!E.Shape)
		{
			return;
		}
		E.Object.setCollisionShape(E.Shape.get());
		E.Object.setWorldTransform(ToBt(T.Rotation, T.Translation));
		E.Object.setUserPointer(&Body);
		E.Object.setUserIndex(E.Index);
		E.Object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
		if (CollisionEnabledHasQuery(Body.Desc.CollisionEnabled))
		{
			World.addCollisionObject(&E.Object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
			++TreeChanges;
			E.bInWorld = true;
			MarkElement(E);
		}
	}

	void RefreshBody(FBody& Body, bool bRebuildShapes)
	{
		for (auto& E : Body.Elements)
		{
			RefreshElement(Body, *E, bRebuildShapes);
		}
	}
};

// ---------------------------------------------------------------------------------------------------
// Bodies

FPhysicsScene::FPhysicsScene() : Impl(std::make_unique<FImpl>()) {}

FPhysicsScene::~FPhysicsScene() = default;

FPhysicsBodyId FPhysicsScene::CreateBody(const FBodyDesc& Desc)
{
	if (!IsFiniteTransform(Desc.Transform) || !IsFiniteShape(Desc.Shape))
	{
		UE_LOG(LogCollision, Warning, "Refused a collision body with a non-finite transform or size");
		return INDEX_NONE;
	}
	auto Body = std::make_unique<FBody>();
	Body->Id = Impl->NextId++;
	Body->Desc = Desc;
	if (Desc.Shape.Kind == EBodyShapeKind::TriangleMesh)
	{
		// Meshes come in per section, and instances of a mesh are not supported.
		Body->Desc.bInstanced = false;
	}
	else if (!Desc.bInstanced)
	{
		Body->Elements.push_back(std::make_unique<FBodyElement>());
	}
	FBody& Ref = *Body;
	Impl->Bodies.emplace(Ref.Id, std::move(Body));
	Impl->RefreshBody(Ref, true);
	return Ref.Id;
}

void FPhysicsScene::DestroyBody(FPhysicsBodyId Id)
{
	auto It = Impl->Bodies.find(Id);
	if (It == Impl->Bodies.end())
	{
		return;
	}
	for (auto& E : It->second->Elements)
	{
		Impl->RemoveFromWorld(*E);
	}
	std::pair<FPhysicsBodyId, FBody*>& Slot = Impl->Found[static_cast<size_t>(Id) % FImpl::FoundSlots];
	if (Slot.first == Id)
	{
		Slot = {INDEX_NONE, nullptr};
	}
	Impl->Bodies.erase(It);
}

bool FPhysicsScene::IsValidBody(FPhysicsBodyId Id) const
{
	return Impl->Find(Id) != nullptr;
}

int32 FPhysicsScene::GetNumBodies() const
{
	return static_cast<int32>(Impl->Bodies.size());
}

bool FPhysicsScene::SetBodyTransform(FPhysicsBodyId Id, const FTransform& WorldTransform)
{
	FBody* Body = Impl->Find(Id);
	if (!Body)
	{
		return false;
	}
	if (!IsFiniteTransform(WorldTransform))
	{
		UE_LOG(LogCollision, Warning, "Refused a non-finite transform for a collision body");
		return false;
	}
	const FTransform& Old = Body->Desc.Transform;
	if (std::memcmp(&WorldTransform.Translation, &Old.Translation, sizeof(FVector)) == 0 && std::memcmp(&WorldTransform.Rotation, &Old.Rotation, sizeof(FQuat)) == 0 && std::memcmp(&WorldTransform.Scale3D, &Old.Scale3D, sizeof(FVector)) == 0)
	{
		// Every element already stands exactly there.
		return true;
	}
	const bool bScaleChanged = WorldTransform.Scale3D != Old.Scale3D;
	// The same place again changes nothing a query could see.
	const bool bSame = !bScaleChanged && WorldTransform.Translation == Old.Translation && WorldTransform.Rotation == Old.Rotation;
	Body->Desc.Transform = WorldTransform;
	if (bSame)
	{
		// Only the bits of a zero's sign differ; remembered sweeps still take it for a change.
		Body->Changed = ++Impl->Stamp;
	}
	if (bScaleChanged)
	{
		Impl->RefreshBody(*Body, true);
		return true;
	}
	if (!CollisionEnabledHasQuery(Body->Desc.CollisionEnabled))
	{
		// Out of the world, no element is seen by anything; joining it places each one anew.
		return true;
	}
	for (auto& E : Body->Elements)
	{
		if (!E->Shape)
		{
			continue;
		}
		const FTransform T = FImpl::ElementWorldTransform(*Body, *E);
		if (!bSame)
		{
			Impl->MarkElement(*E);
		}
		E->Object.setWorldTransform(ToBt(T.Rotation, T.Translation));
		if (E->bInWorld)
		{
			Impl->World.updateSingleAabb(&E->Object);
			if (!bSame)
			{
				Impl->MarkElement(*E);
			}
		}
	}
	return true;
}

bool FPhysicsScene::SetBodyShape(FPhysicsBodyId Id, const FBodyShape& Shape)
{
	FBody* Body = Impl->Find(Id);
	if (!Body)
	{
		return false;
	}
	if (!IsFiniteShape(Shape))
	{
		UE_LOG(LogCollision, Warning, "Refused a non-finite collision shape size");
		return false;
	}
	const bool bWasMesh = Body->Desc.Shape.Kind == EBodyShapeKind::TriangleMesh;
	const bool bIsMesh = Shape.Kind == EBodyShapeKind::TriangleMesh;
	if (bWasMesh != bIsMesh)
	{
		for (auto& E : Body->Elements)
		{
			Impl->RemoveFromWorld(*E);
		}
		Body->Elements.clear();
		if (!bIsMesh && !Body->Desc.bInstanced)
		{
			Body->Elements.push_back(std::make_unique<FBodyElement>());
		}
	}
	Body->Desc.Shape = Shape;
	Impl->RefreshBody(*Body, true);
	return true;
}

bool FPhysicsScene::SetBodyCollision(FPhysicsBodyId Id, ECollisionEnabled::Type Enabled, ECollisionChannel ObjectType, const FCollisionResponseContainer& Responses)
{
	FBody* Body = Impl->Find(Id);
	if (!Body)
	{
		return false;
	}
	const bool bQueryChanged = CollisionEnabledHasQuery(Enabled) != CollisionEnabledHasQuery(Body->Desc.CollisionEnabled);
	Impl->MarkBody(*Body);
	Body->Desc.CollisionEnabled = Enabled;
	Body->Desc.ObjectType = ObjectType;
	Body->Desc.Responses = Responses;
	if (bQueryChanged)
	{
		Impl->RefreshBody(*Body, false);
	}
	return true;
}

bool FPhysicsScene::SetBodyCollisionEnabled(FPhysicsBodyId Id, ECollisionEnabled::Type Enabled)
{
	FBody* Body = Impl->Find(Id);
	return Body && SetBodyCollision(Id, Enabled, Body->Desc.ObjectType, Body->Desc.Responses);
}

bool FPhysicsScene::SetBodyResponseToChannel(FPhysicsBodyId Id, ECollisionChannel Channel, ECollisionResponse Response)
{
	FBody* Body = Impl->Find(Id);
	if (!Body)
	{
		return false;
	}
	Body->Desc.Responses.SetResponse(Channel, Response);
	Impl->MarkBody(*Body);
	return true;
}

bool FPhysicsScene::SetBodyOwner(FPhysicsBodyId Id, AActor* Owner, UPrimitiveComponent* Component)
{
	FBody* Body = Impl->Find(Id);
	if (!Body)
	{
		return false;
	}
	Body->Desc.Owner = Owner;
	Body->Desc.Component = Component;
	Impl->MarkBody(*Body);
	return true;
}

bool FPhysicsScene::GetBodyDesc(FPhysicsBodyId Id, FBodyDesc& Out) const
{
	const FBody* Body = Impl->Find(Id);
	if (!Body)
	{
		return false;
	}
	Out = Body->Desc;
	return true;
}

int32 FPhysicsScene::AddBodyInstance(FPhysicsBodyId Id, const FTransform& RelativeTransform)
{
	FBody* Body = Impl->Find(Id);
	if (!Body || !Body->Desc.bInstanced)
	{
		return INDEX_NONE;
	}
	if (!IsFiniteTransform(RelativeTransform))
	{
		UE_LOG(LogCollision, Warning, "Refused a collision instance with a non-finite transform");
		return INDEX_NONE;
	}
	auto E = std::make_unique<FBodyElement>();
	E->Relative = RelativeTransform;
	E->Index = static_cast<int32>(Body->Elements.size());
	FBodyElement& Ref = *E;
	Body->Elements.push_back(std::move(E));
	Impl->RefreshElement(*Body, Ref, true);
	return Ref.Index;
}

bool FPhysicsScene::UpdateBodyInstance(FPhysicsBodyId Id, int32 InstanceIndex, const FTransform& RelativeTransform)
{
	FBody* Body = Impl->Find(Id);
	if (!Body || !Body->Desc.bInstanced || InstanceIndex < 0 || InstanceIndex >= static_cast<int32>(Body->Elements.size()))
	{
		return false;
	}
	if (!IsFiniteTransform(RelativeTransform))
	{
		UE_LOG(LogCollision, Warning, "Refused a non-finite transform for a collision instance");
		return false;
	}
	FBodyElement& E = *Body->Elements[static_cast<size_t>(InstanceIndex)];
	E.Relative = RelativeTransform;
	Impl->RefreshElement(*Body, E, true);
	return true;
}

bool FPhysicsScene::ClearBodyInstances(FPhysicsBodyId Id)
{
	FBody* Body = Impl->Find(Id);
	if (!Body || !Body->Desc.bInstanced)
	{
		return false;
	}
	for (auto& E : Body->Elements)
	{
		Impl->RemoveFromWorld(*E);
	}
	Body->Elements.clear();
	return true;
}

int32 FPhysicsScene::GetBodyInstanceCount(FPhysicsBodyId Id) const
{
	const FBody* Body = Impl->Find(Id);
	return Body && Body->Desc.bInstanced ? static_cast<int32>(Body->Elements.size()) : 0;
}

bool FPhysicsScene::SetBodyMeshSection(FPhysicsBodyId Id, int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles)
{
	FBody* Body = Impl->Find(Id);
	if (!Body || Body->Desc.Shape.Kind != EBodyShapeKind::TriangleMesh || SectionIndex < 0)
	{
		return false;
	}
	for (const FVector& V : Vertices)
	{
		if (V.ContainsNaN())
		{
			UE_LOG(LogCollision, Warning, "Refused collision section %d: a vertex is not finite", SectionIndex);
			return false;
		}
	}
	for (int32 Index : Triangles)
	{
		if (Index < 0 || Index >= Vertices.Num())
		{
			UE_LOG(LogCollision, Warning, "Refused collision section %d: triangle index %d outside %d vertices", SectionIndex, Index, Vertices.Num());
			return false;
		}
	}
	ClearBodyMeshSection(Id, SectionIndex);
	if (Triangles.Num() < 3)
	{
		return true;
	}
	auto E = std::make_unique<FBodyElement>();
	E->Index = SectionIndex;
	E->Mesh = std::make_unique<FMeshSectionData>();
	E->Mesh->SourceVertices.assign(Vertices.begin(), Vertices.end());
	E->Mesh->SourceIndices.assign(Triangles.begin(), Triangles.begin() + (Triangles.Num() / 3) * 3);
	FBodyElement& Ref = *E;
	Body->Elements.push_back(std::move(E));
	Impl->RefreshElement(*Body, Ref, true);
	return true;
}

bool FPhysicsScene::ClearBodyMeshSection(FPhysicsBodyId Id, int32 SectionIndex)
{
	FBody* Body = Impl->Find(Id);
	if (!Body || Body->Desc.Shape.Kind != EBodyShapeKind::TriangleMesh)
	{
		return false;
	}
	auto& Elements = Body->Elements;
	for (size_t i = 0; i < Elements.size(); ++i)
	{
		if (Elements[i]->Index == SectionIndex)
		{
			Impl->RemoveFromWorld(*Elements[i]);
			Elements.erase(Elements.begin() + static_cast<std::ptrdiff_t>(i));
			return true;
		}
	}
	return false;
}

// ---------------------------------------------------------------------------------------------------
// Query filtering

namespace
{
// Decides what a body element means to one query.
struct FQueryFilter
{
	bool bByObjectType = false;
	bool bMulti = false;
	ECollisionChannel Channel = ECC_WorldStatic;
	const FCollisionResponseContainer* QueryResponses = nullptr;
	int32 ObjectMask = 0;
	const FCollisionQueryParams* Params = nullptr;

	static FQueryFilter ByChannel(ECollisionChannel InChannel, const FCollisionQueryParams& InParams, const FCollisionResponseParams& InResponses, bool bInMulti)
	{
		FQueryFilter F;
		F.Channel = InChannel;
		F.Params = &InParams;
		F.QueryResponses = &InResponses.CollisionResponse;
		F.bMulti = bInMulti;
		return F;
	}
	static FQueryFilter ByObjectType(const FCollisionObjectQueryParams& InObjects, const FCollisionQueryParams& InParams, bool bInMulti)
	{
		FQueryFilter F;
		F.bByObjectType = true;
		F.ObjectMask = InObjects.ObjectTypesToQuery;
		F.Params = &InParams;
		F.bMulti = bInMulti;
		return F;
	}

	ECollisionResponse Classify(const FBody& Body) const
	{
		const FBodyDesc& D = Body.Desc;
		if (!CollisionEnabledHasQuery(D.CollisionEnabled) || Params->IsIgnored(D.Owner, D.Component))
		{
			return ECR_Ignore;
		}
		ECollisionResponse R;
		if (bByObjectType)
		{
			if ((ObjectMask & FCollisionObjectQueryParams::GetCollisionChannelBit(D.ObjectType)) == 0)
			{
				return ECR_Ignore;
			}
			// An object-type query reports every body of its types; a multi query stops at none.
			R = bMulti ? ECR_Overlap : ECR_Block;
		}
		else
		{
			R = std::min(D.Responses.GetResponse(Channel), QueryResponses->GetResponse(D.ObjectType));
		}
		if ((R == ECR_Block && Params->bIgnoreBlocks) || (R == ECR_Overlap && Params->bIgnoreTouches))
		{
			return ECR_Ignore;
		}
		if (R == ECR_Overlap && !bMulti)
		{
			return ECR_Ignore;
		}
		return R;
	}

	ECollisionResponse Classify(const btCollisionObject* Object) const
	{
		const FBody* Body = static_cast<const FBody*>(Object->getUserPointer());
		return Body ? Classify(*Body) : ECR_Ignore;
	}
};

const FBody* BodyOf(const btCollisionObject* Object)
{
	return static_cast<const FBody*>(Object->getUserPointer());
}

// Keeps the nearest hit of every element; with bClosestBlockOnly, only the nearest block overall.
struct FHitCollector
{
	const FQueryFilter& Filter;
	bool bClosestBlockOnly;
	std::vector<FRawHit> Hits;
	double ClosestBlock = 1.0;
	const std::vector<const btCollisionObject*>* Skip = nullptr;

	// With Storage, the hits are collected in its memory and it gets that memory back afterwards.
	FHitCollector(const FQueryFilter& InFilter, bool bInClosestBlockOnly, std::vector<FRawHit>* InStorage = nullptr) : Filter(InFilter), bClosestBlockOnly(bInClosestBlockOnly), Storage(InStorage)
	{
		if (Storage)
		{
			Hits.swap(*Storage);
			Hits.clear();
		}
	}
	~FHitCollector()
	{
		if (Storage)
		{
			Hits.swap(*Storage);
		}
	}
	FHitCollector(const FHitCollector&) = delete;
	FHitCollector& operator=(const FHitCollector&) = delete;
	std::vector<FRawHit>* Storage;

	bool Accepts(const btBroadphaseProxy* Proxy) const
	{
		const btCollisionObject* Object = static_cast<const btCollisionObject*>(Proxy->m_clientObject);
		if (Skip && std::find(Skip->begin(), Skip->end(), Object) != Skip->end())
		{
			return false;
		}
		return Filter.Classify(Object) != ECR_Ignore;
	}

	// Returns the fraction beyond which Bullet may stop looking.
	double Add(const FRawHit& Hit)
	{
		const ECollisionResponse R = Filter.Classify(Hit.Object);
		if (R == ECR_Ignore)
		{
			return bClosestBlockOnly ? ClosestBlock : 1.0;
		}
		if (bClosestBlockOnly)
		{
			if (R == ECR_Block && Hit.Fraction < ClosestBlock)
			{
				ClosestBlock = Hit.Fraction;
				Hits.assign(1, Hit);
				Hits[0].Response = R;
			}
			return ClosestBlock;
		}
		for (FRawHit& Existing : Hits)
		{
			if (Existing.Object == Hit.Object)
			{
				if (Hit.Fraction < Existing.Fraction)
				{
					Existing = Hit;
					Existing.Response = R;
				}
				return 1.0;
			}
		}
		Hits.push_back(Hit);
		Hits.back().Response = R;
		return 1.0;
	}
};

struct FRayCollector : btCollisionWorld::RayResultCallback
{
	FHitCollector& Collector;
	explicit FRayCollector(FHitCollector& In) : Collector(In) {}

	bool needsCollision(btBroadphaseProxy* Proxy) const override { return Collector.Accepts(Proxy); }

	btScalar addSingleResult(btCollisionWorld::LocalRayResult& Result, bool bNormalInWorldSpace) override
	{
		FRawHit Hit;
		Hit.Object = Result.m_collisionObject;
		Hit.Fraction = Result.m_hitFraction;
		const btVector3 N = bNormalInWorldSpace ? Result.m_hitNormalLocal : Result.m_collisionObject->getWorldTransform().getBasis() * Result.m_hitNormalLocal;
		Hit.Normal = FromBt(N).GetSafeNormal();
		Hit.Triangle = Result.m_localShapeInfo ? Result.m_localShapeInfo->m_triangleIndex : -1;
		const double Limit = Collector.Add(Hit);
		if (Collector.bClosestBlockOnly)
		{
			m_closestHitFraction = Limit;
		}
		return Limit;
	}
};

bool RoundCore(const btConvexShape* Shape, const btTransform& Where, btVector3& A, btVector3& B, btScalar& Radius);

// How far apart (beyond their rounding) two shapes must be for Bullet's distance and contact tests to
// find no touch: those stop within a thousandth of a unit, and never report less than the true distance.
constexpr btScalar ClearOfContact = 0.01;

// A convex body as a core segment P..Q and a radius that holds it; false for other bodies.
bool BodyCore(const btCollisionObject* Object, btVector3& P, btVector3& Q, btScalar& Radius)
{
	const btCollisionShape* Shape = Object->getCollisionShape();
	if (!Shape->isConvex())
	{
		return false;
	}
	if (!RoundCore(static_cast<const btConvexShape*>(Shape), Object->getWorldTransform(), P, Q, Radius))
	{
		// Any other shape lies inside the sphere round its own bounds.
		btVector3 Centre;
		Shape->getBoundingSphere(Centre, Radius);
		P = Q = Object->getWorldTransform() * Centre;
	}
	return true;
}

// The distance between the core of a round shape (segment A..B, moving by D) and a body, or less; false
// for bodies other than spheres, capsules and other convex shapes.
bool RoundGapTo(const btVector3& A, const btVector3& B, const btVector3& D, const btCollisionObject* Object, btScalar& Gap)
{
	btVector3 P, Q;
	btScalar Radius;
	if (!BodyCore(Object, P, Q, Radius))
	{
		return false;
	}
	Gap = CapsuleTriangleSweep::SweptSegmentDistanceBound(A, B, D, P, Q) - Radius;
	return true;
}

// The same for a core that stays where it is: the segments' own distance.
bool RoundGapTo(const btVector3& A, const btVector3& B, const btCollisionObject* Object, btScalar& Gap)
{
	btVector3 P, Q;
	btScalar Radius;
	if (!BodyCore(Object, P, Q, Radius))
	{
		return false;
	}
	btVector3 S, T;
	CapsuleTriangleSweep::ClosestPointsSegmentSegment(A, B, P, Q, S, T);
	Gap = (S - T).length() - Radius;
	return true;
}

// Whether any triangle of a mesh comes within Reach of segment A..B (in the mesh's space).
struct FNearTriangles : btTriangleCallback
{
	btVector3 A;
	btVector3 B;
	btScalar Reach;
	bool bNear = false;

	void processTriangle(btVector3* V, int, int) override
	{
		if (bNear)
		{
			return;
		}
		const btVector3 N = (V[1] - V[0]).cross(V[2] - V[0]);
		const btScalar Len = N.length();
		btVector3 S, T;
		bNear = Len <= btScalar(1e-12) || CapsuleTriangleSweep::SegmentTriangleClosest(A, B, V, N / Len, S, T) <= Reach * Reach;
	}
};

// Deepest contact per element between the query object and the world.
struct FContactCollector : btCollisionWorld::ContactResultCallback
{
	const FQueryFilter& Filter;
	const btCollisionObject* Self;
	bool bBlocksOnly = false;
	bool bStopAtFirst = false;
	bool bFound = false;
	std::vector<FRawHit> Hits;
	// A round probe's core, so that bodies it stays clear of are left out (they give no contact).
	bool bRound = false;
	btVector3 SegA;
	btVector3 SegB;
	btScalar Radius = 0;

	FContactCollector(const FQueryFilter& InFilter, const btCollisionObject* InSelf, bool bShortcuts = false) : Filter(InFilter), Self(InSelf)
	{
		bRound = bShortcuts && RoundCore(static_cast<const btConvexShape*>(Self->getCollisionShape()), Self->getWorldTransform(), SegA, SegB, Radius);
	}

	bool ClearOf(const btCollisionObject* Other) const
	{
		if (!bRound)
		{
			return false;
		}
		btScalar Gap;
		if (RoundGapTo(SegA, SegB, Other, Gap))
		{
			return Gap > Radius + ClearOfContact;
		}
		const btCollisionShape* Shape = Other->getCollisionShape();
		if (Shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
		{
			return false;
		}
		// Triangles carry the mesh's margin round them.
		const auto* Mesh = static_cast<const btBvhTriangleMeshShape*>(Shape);
		const btTransform ToLocal = Other->getWorldTransform().inverse();
		FNearTriangles Near;
		Near.A = ToLocal * SegA;
		Near.B = ToLocal * SegB;
		Near.Reach = Radius + Mesh->getMargin() + ClearOfContact;
		btVector3 Lo = Near.A, Hi = Near.A;
		Lo.setMin(Near.B);
		Hi.setMax(Near.B);
		const btVector3 Pad(Near.Reach, Near.Reach, Near.Reach);
		Mesh->processAllTriangles(&Near, Lo - Pad, Hi + Pad);
		return !Near.bNear;
	}

	bool needsCollision(btBroadphaseProxy* Proxy) const override
	{
		if (bStopAtFirst && bFound)
		{
			return false;
		}
		const btCollisionObject* Other = static_cast<const btCollisionObject*>(Proxy->m_clientObject);
		const ECollisionResponse R = Filter.Classify(Other);
		return (bBlocksOnly ? R == ECR_Block : R != ECR_Ignore) && !ClearOf(Other);
	}

	btScalar addSingleResult(btManifoldPoint& Cp, const btCollisionObjectWrapper* Wrap0, int, int Index0, const btCollisionObjectWrapper* Wrap1, int, int Index1) override
	{
		const bool bSelfIsA = Wrap0->getCollisionObject() == Self;
		const btCollisionObject* Other = bSelfIsA ? Wrap1->getCollisionObject() : Wrap0->getCollisionObject();
		const double Distance = Cp.getDistance();
		if (Distance > 0.0)
		{
			return 0;
		}
		// The normal points from the other body toward the query shape.
		const btVector3 N = bSelfIsA ? Cp.m_normalWorldOnB : -Cp.m_normalWorldOnB;
		FRawHit Hit;
		Hit.Object = Other;
		Hit.Fraction = 0.0;
		Hit.bStart = true;
		Hit.Depth = -Distance;
		Hit.Normal = FromBt(N).GetSafeNormal();
		Hit.Point = FromBt(bSelfIsA ? Cp.getPositionWorldOnB() : Cp.getPositionWorldOnA());
		Hit.Triangle = bSelfIsA ? Index1 : Index0;
		Hit.Response = Filter.Classify(Other);
		bFound = true;
		for (FRawHit& Existing : Hits)
		{
			if (Existing.Object == Other)
			{
				if (Hit.Depth > Existing.Depth)
				{
					Existing = Hit;
				}
				return 0;
			}
		}
		Hits.push_back(Hit);
		return 0;
	}
};

// A query shape as Bullet geometry, held on the stack for the query's duration.
struct FQueryShape
{
	std::optional<btSphereShape> Sphere;
	std::optional<btBoxShape> Box;
	std::optional<btCapsuleShapeZ> Capsule;
	btConvexShape* Shape = nullptr;

	explicit FQueryShape(const FCollisionShape& S)
	{
		switch (S.ShapeType)
		{
		case ECollisionShape::Sphere:
			Shape = &Sphere.emplace(FMath::Max(S.Radius, MinShapeSize));
			break;
		case ECollisionShape::Box:
		{
			const btVector3 Half(FMath::Max(S.HalfExtent.X, MinShapeSize), FMath::Max(S.HalfExtent.Y, MinShapeSize), FMath::Max(S.HalfExtent.Z, MinShapeSize));
			Box.emplace(Half);
			Box->setMargin(FMath::Min(ShapeMargin, Half[Half.minAxis()] * 0.25));
			Shape = &*Box;
			break;
		}
		case ECollisionShape::Capsule:
		{
			const double R = FMath::Max(S.Radius, MinShapeSize);
			Shape = &Capsule.emplace(R, 2.0 * FMath::Max(0.0, S.HalfHeight - R));
			break;
		}
		default:
			break;
		}
	}
};

FVector TriangleNormal(const btCollisionObject* Object, int32 Triangle)
{
	const FBody* Body = BodyOf(Object);
	if (!Body || Triangle < 0)
	{
		return FVector();
	}
	for (const auto& E : Body->Elements)
	{
		if (&E->Object == Object && E->Mesh && static_cast<size_t>(Triangle) * 3 + 2 < E->Mesh->Indices.size())
		{
			const auto& M = *E->Mesh;
			const btVector3& A = M.Vertices[static_cast<size_t>(M.Indices[Triangle * 3])];
			const btVector3& B = M.Vertices[static_cast<size_t>(M.Indices[Triangle * 3 + 1])];
			const btVector3& C = M.Vertices[static_cast<size_t>(M.Indices[Triangle * 3 + 2])];
			const btVector3 N = Object->getWorldTransform().getBasis() * (B - A).cross(C - A);
			return FromBt(N).GetSafeNormal();
		}
	}
	return FVector();
}

int32 ItemOf(const btCollisionObject* Object)
{
	return Object->getUserIndex();
}

FHitResult MakeHit(const FRawHit& Raw, const FVector& Start, const FVector& End, bool bSweep)
{
	FHitResult Hit(Start, End);
	const FBody* Body = BodyOf(Raw.Object);
	const FVector Delta = End - Start;
	const double Length = Delta.Size();
	Hit.Time = static_cast<float>(Raw.Fraction);
	Hit.Location = Start + Delta * Raw.Fraction;
	Hit.Distance = static_cast<float>(Length * Raw.Fraction);
	Hit.ImpactPoint = bSweep || Raw.bStart ? Raw.Point : Hit.Location;
	FVector N = Raw.Normal;
	// The normal faces back along the path, toward where the shape came from.
	if (!Raw.bStart && Length > 0.0 && (N | Delta) > 0.0)
	{
		N = -N;
	}
	Hit.Normal = N;
	Hit.ImpactNormal = N;
	const FVector Face = TriangleNormal(Raw.Object, Raw.Triangle);
	if (!Face.IsZero())
	{
		Hit.ImpactNormal = (Face | N) < 0.0 ? -Face : Face;
		Hit.FaceIndex = Raw.Triangle;
	}
	Hit.bStartPenetrating = Raw.bStart;
	Hit.PenetrationDepth = static_cast<float>(Raw.Depth);
	Hit.bBlockingHit = Raw.Response == ECR_Block;
	Hit.Item = ItemOf(Raw.Object);
	if (Body)
	{
		Hit.Actor = Body->Desc.Owner;
		Hit.Component = Body->Desc.Component;
	}
	return Hit;
}

// Sorted along the path; ties go to the older body, then the lower element, so every copy agrees.
void SortHits(std::vector<FRawHit>& Hits)
{
	std::stable_sort(Hits.begin(), Hits.end(), [](const FRawHit& A, const FRawHit& B) {
		if (A.bStart != B.bStart)
		{
			return A.bStart;
		}
		if (A.Fraction != B.Fraction)
		{
			return A.Fraction < B.Fraction;
		}
		const FBody* BA = BodyOf(A.Object);
		const FBody* BB = BodyOf(B.Object);
		if (BA->Id != BB->Id)
		{
			return BA->Id < BB->Id;
		}
		return ItemOf(A.Object) < ItemOf(B.Object);
	});
}

// Multi results: touches, up to and including the first block.
bool FinishMulti(std::vector<FRawHit>& Raw, const FVector& Start, const FVector& End, bool bSweep, TArray<FHitResult>& OutHits)
{
	SortHits(Raw);
	bool bBlocked = false;
	for (const FRawHit& R : Raw)
	{
		OutHits.Add(MakeHit(R, Start, End, bSweep));
		if (R.Response == ECR_Block)
		{
			bBlocked = true;
			break;
		}
	}
	return bBlocked;
}

bool ValidPoints(const FVector& A, const FVector& B)
{
	if (A.ContainsNaN() || B.ContainsNaN())
	{
		UE_LOG(LogCollision, Warning, "Refused a collision query with a non-finite point");
		return false;
	}
	return true;
}

bool ValidQuery(const FVector& A, const FVector& B, const FQuat& Rot, const FCollisionShape& Shape)
{
	if (!ValidPoints(A, B))
	{
		return false;
	}
	if (Rot.ContainsNaN() || !IsFiniteShape(Shape))
	{
		UE_LOG(LogCollision, Warning, "Refused a collision query with a non-finite rotation or size");
		return false;
	}
	return true;
}
} // namespace

namespace
{
// The shape's reach from its centre along a world direction.
btScalar ExtentAlong(const btConvexShape* Shape, const btMatrix3x3& Basis, const btVector3& Dir)
{
	const btVector3 Local = Dir * Basis;
	return Local.dot(Shape->localGetSupportingVertex(Local));
}

// A sphere or capsule as its core segment A..B and radius (A == B for a sphere); false for other shapes.
bool RoundCore(const btConvexShape* Shape, const btTransform& Where, btVector3& A, btVector3& B, btScalar& Radius)
{
	const int Type = Shape->getShapeType();
	if (Type == SPHERE_SHAPE_PROXYTYPE)
	{
		A = B = Where.getOrigin();
		Radius = static_cast<const btSphereShape*>(Shape)->getRadius();
		return true;
	}
	if (Type == CAPSULE_SHAPE_PROXYTYPE)
	{
		const auto* Capsule = static_cast<const btCapsuleShape*>(Shape);
		const btVector3 Half = Where.getBasis().getColumn(Capsule->getUpAxis()) * Capsule->getHalfHeight();
		A = Where.getOrigin() + Half;
		B = Where.getOrigin() - Half;
		Radius = Capsule->getRadius();
		return true;
	}
	return false;
}

// Sweeps against the triangles of one mesh, in the mesh's space. A triangle whose plane the swept shape
// never reaches is skipped before the exact cast; that is most of the ground under a walking capsule.
struct FTriangleSweep : btTriangleCallback
{
	const btConvexShape* Cast;
	btTransform From;
	btTransform To;
	btScalar Margin;
	btScalar Best;
	bool bHit = false;
	btVector3 Normal;
	btVector3 Point;
	int Triangle = -1;

	// Spheres and capsules take the exact analytic sweep.
	bool bRound = false;
	btVector3 SegA;
	btVector3 SegB;
	btScalar Radius = 0;
	bool bSkipLate = false;

	FTriangleSweep(const btConvexShape* InCast, const btTransform& InFrom, const btTransform& InTo, btScalar InMargin, btScalar InBest)
		: Cast(InCast), From(InFrom), To(InTo), Margin(InMargin), Best(InBest)
	{
		bRound = RoundCore(Cast, From, SegA, SegB, Radius);
		if (bRound)
		{
			Radius += Margin;
		}
	}

	void processTriangle(btVector3* V, int PartId, int TriangleIndex) override
	{
		btVector3 N = (V[1] - V[0]).cross(V[2] - V[0]);
		const btScalar Len = N.length();
		if (Len <= btScalar(1e-12))
		{
			return;
		}
		N /= Len;
		const btScalar Reach = ExtentAlong(Cast, From.getBasis(), N) + Margin + btScalar(0.1);
		const btScalar D0 = N.dot(From.getOrigin() - V[0]);
		const btScalar D1 = N.dot(To.getOrigin() - V[0]);
		if ((D0 > Reach && D1 > Reach) || (D0 < -Reach && D1 < -Reach))
		{
			return;
		}
		// Nor before Best, when the plane is reached only later than that.
		if (bSkipLate && ((D0 > Reach && D0 - Reach > Best * (D0 - D1)) || (D0 < -Reach && -Reach - D0 > Best * (D1 - D0))))
		{
			return;
		}
		if (bRound)
		{
			CapsuleTriangleSweep::FResult Result;
			if (CapsuleTriangleSweep::Sweep(SegA, SegB, Radius, To.getOrigin() - From.getOrigin(), V, Result) && Result.Time < Best)
			{
				Best = Result.Time;
				bHit = true;
				Normal = Result.Normal;
				Point = Result.Point;
				Triangle = TriangleIndex;
			}
			return;
		}
		btTriangleShape Tri(V[0], V[1], V[2]);
		Tri.setMargin(Margin);
		btVoronoiSimplexSolver Simplex;
		btGjkEpaPenetrationDepthSolver Epa;
		btContinuousConvexCollision Caster(Cast, &Tri, &Simplex, &Epa);
		btConvexCast::CastResult Result;
		Result.m_fraction = Best;
		btTransform Identity;
		Identity.setIdentity();
		if (Caster.calcTimeOfImpact(From, To, Identity, Identity, Result) && Result.m_normal.length2() > btScalar(0.0001) && Result.m_fraction < Best)
		{
			Best = Result.m_fraction;
			bHit = true;
			Normal = Result.m_normal.normalized();
			Point = Result.m_hitPoint;
			Triangle = TriangleIndex;
		}
	}
};

// What a remembered sweep's walk met, in its order: the bodies cast against (Met) and those its path stays
// clear of (Clear). With bCheck, a walk over the scene now that casts nothing and finds whether the sweep
// would meet the same.
struct FSweepTrace
{
	std::vector<const void*>* Met = nullptr;
	std::vector<const void*>* Clear = nullptr;
	bool bCheck = false;
	uint64 Stamp = 0;
	size_t Next = 0;
	bool bDiffers = false;
};

// Walks the broadphase along the sweep and casts against each candidate the collector accepts.
struct FSweepBroadphase : btBroadphaseRayCallback
{
	FHitCollector& Collector;
	const btConvexShape* Cast;
	btTransform From;
	btTransform To;
	// A round cast's core at the start, for the reach test.
	bool bRound = false;
	btVector3 SegA;
	btVector3 SegB;
	btScalar Radius = 0;
	btScalar Travel = 0;

	const FPhysicsScene::FImpl* Scene = nullptr; // for the pinned region; null without shortcuts
	FSweepTrace* Trace = nullptr;

	FSweepBroadphase(FHitCollector& InCollector, const btConvexShape* InCast, const btTransform& InFrom, const btTransform& InTo, const FPhysicsScene::FImpl& InScene)
		: Collector(InCollector), Cast(InCast), From(InFrom), To(InTo), Scene(InScene.bQueryShortcuts ? &InScene : nullptr)
	{
		const bool bSkipUnreachable = Scene != nullptr;
		// The convex cast turns nothing (both ends share the rotation), so the core only slides.
		bRound = bSkipUnreachable && From.getBasis() == To.getBasis() && RoundCore(Cast, From, SegA, SegB, Radius);
		const btVector3 Unnormalized = To.getOrigin() - From.getOrigin();
		const btVector3 Dir = Unnormalized.fuzzyZero() ? btVector3(0, 0, 0) : Unnormalized.normalized();
		for (int i = 0; i < 3; ++i)
		{
			m_rayDirectionInverse[i] = Dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / Dir[i];
			m_signs[i] = m_rayDirectionInverse[i] < btScalar(0);
		}
		m_lambda_max = Dir.dot(Unnormalized);
		Travel = Unnormalized.length();
	}

	double Limit() const { return Collector.bClosestBlockOnly ? Collector.ClosestBlock : 1.0; }

	// The path never comes near the body, however far the sweep goes: its cast finds nothing.
	bool StaysClear(const btCollisionObject* Object) const
	{
		btScalar Gap;
		return bRound && RoundGapTo(SegA, SegB, To.getOrigin() - From.getOrigin(), Object, Gap) && Gap > Radius + ClearOfContact;
	}

	// A body that stays clear adds nothing to the answer, changed or not; every other body must be the
	// next the remembered walk cast against, and unchanged since.
	void Check(FSweepTrace& T, const btCollisionObject* Object) const
	{
		if (T.bDiffers)
		{
			return;
		}
		const bool bChanged = BodyOf(Object)->Changed > T.Stamp;
		if (bChanged ? StaysClear(Object) : std::find(T.Clear->begin(), T.Clear->end(), Object) != T.Clear->end())
		{
			return;
		}
		if (!bChanged && T.Next < T.Met->size() && (*T.Met)[T.Next] == Object)
		{
			++T.Next;
			return;
		}
		T.bDiffers = true;
	}

	// The convex cast advances until the shapes come within a thousandth of a unit of each other, and its
	// distances never fall short of the true one (but for rounding); a path that stays clear of the body by
	// ten times that finds nothing. Characters pressed together stand a tenth of a unit apart.
	// The advance never passes the first time the shapes come that close, and the gap closes no faster than
	// the cast moves: a body further from the start than the cast travels before the closest block so far
	// is found no nearer than that block, and the cast against it is left out as well.
	enum class EReach
	{
		Maybe,
		NotBeforeLimit,
		Clear,
	};
	EReach CannotReach(const btCollisionObject* Object) const
	{
		if (!bRound)
		{
			return EReach::Maybe;
		}
		btScalar Gap;
		if (!RoundGapTo(SegA, SegB, Object, Gap))
		{
			return EReach::Maybe;
		}
		if (Gap - Radius - ClearOfContact > static_cast<btScalar>(Limit()) * Travel)
		{
			return EReach::NotBeforeLimit;
		}
		return StaysClear(Object) ? EReach::Clear : EReach::Maybe;
	}

	// The mesh's own cast over its pinned triangles: the same tests of the same nodes in the same order as
	// its tree walk, which meets only leaves whose bounds meet the sweep's. False (nothing tested) when the
	// sweep reaches beyond them.
	static bool CastPinned(const FPhysicsScene::FImpl::FPinnedMesh& Pin, btBvhTriangleMeshShape* Mesh, FTriangleSweep& Tris, const btVector3& Source, const btVector3& Target, const btVector3& BoxMin, const btVector3& BoxMax)
	{
		btVector3 QueryMin = Source, QueryMax = Source;
		QueryMin.setMin(Target);
		QueryMax.setMax(Target);
		QueryMin += BoxMin;
		QueryMax += BoxMax;
		if (QueryMin.x() < Pin.Min.x() || QueryMin.y() < Pin.Min.y() || QueryMin.z() < Pin.Min.z() || QueryMax.x() > Pin.Max.x() || QueryMax.y() > Pin.Max.y() || QueryMax.z() > Pin.Max.z())
		{
			return false;
		}
		const btQuantizedBvh* Bvh = Mesh->getOptimizedBvh();
		unsigned short QMin[3], QMax[3];
		Bvh->quantizeWithClamp(QMin, QueryMin, 0);
		Bvh->quantizeWithClamp(QMax, QueryMax, 1);
		btVector3 Inverse = Target - Source;
		Inverse.normalize();
		const btScalar LambdaMax = Inverse.dot(Target - Source);
		for (int a = 0; a < 3; ++a)
		{
			Inverse[a] = Inverse[a] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / Inverse[a];
		}
		const unsigned int Signs[3] = {Inverse[0] < 0.0, Inverse[1] < 0.0, Inverse[2] < 0.0};
		const auto& Nodes = Mesh->getOptimizedBvh()->getQuantizedNodeArray();
		const FMeshSectionData& M = *Pin.Data;
		for (const int i : *Pin.Nodes)
		{
			const btQuantizedBvhNode& N = Nodes[i];
			if (!testQuantizedAabbAgainstQuantizedAabb(QMin, QMax, N.m_quantizedAabbMin, N.m_quantizedAabbMax))
			{
				continue;
			}
			btVector3 Bounds[2] = {Bvh->unQuantize(N.m_quantizedAabbMin), Bvh->unQuantize(N.m_quantizedAabbMax)};
			Bounds[0] -= BoxMax;
			Bounds[1] -= BoxMin;
			btScalar Param = 1.0;
			if (!btRayAabb2(Source, Inverse, Signs, Bounds, Param, 0.0, LambdaMax))
			{
				continue;
			}
			const int T = N.getTriangleIndex();
			btVector3 V[3];
			for (int j = 2; j >= 0; --j)
			{
				V[j] = M.Vertices[static_cast<size_t>(M.Indices[static_cast<size_t>(T) * 3 + j])];
			}
			Tris.processTriangle(V, N.getPartId(), T);
		}
		return true;
	}

	bool process(const btBroadphaseProxy* Proxy) override
	{
		const bool bDone = Collector.bClosestBlockOnly && Collector.ClosestBlock <= 0.0;
		if (bDone && !Trace)
		{
			return false;
		}
		if (!Collector.Accepts(Proxy))
		{
			return true;
		}
		const btCollisionObject* Object = static_cast<const btCollisionObject*>(Proxy->m_clientObject);
		if (Trace)
		{
			if (Trace->bCheck)
			{
				Check(*Trace, Object);
				return true;
			}
			if (bDone || !Object->getCollisionShape()->isConvex())
			{
				Trace->Met->push_back(Object);
			}
			if (bDone)
			{
				return false;
			}
		}
		const btCollisionShape* Shape = Object->getCollisionShape();
		const btTransform& ObjectTransform = Object->getWorldTransform();
		FRawHit Hit;
		Hit.Object = Object;
		if (Shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
		{
			auto* Mesh = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(Shape));
			const btTransform ToLocal = ObjectTransform.inverse();
			const btTransform LocalFrom = ToLocal * From;
			const btTransform LocalTo = ToLocal * To;
			FTriangleSweep Tris(Cast, LocalFrom, LocalTo, Mesh->getMargin(), static_cast<btScalar>(Limit()));
			Tris.bSkipLate = Scene != nullptr;
			btTransform Orientation(LocalFrom.getBasis());
			btVector3 BoxMin, BoxMax;
			Cast->getAabb(Orientation, BoxMin, BoxMax);
			const FPhysicsScene::FImpl::FPinnedMesh* Pin = Scene ? Scene->PinnedMesh(Object, Mesh, ToLocal) : nullptr;
			if (!Pin || !CastPinned(*Pin, Mesh, Tris, LocalFrom.getOrigin(), LocalTo.getOrigin(), BoxMin, BoxMax))
			{
				Mesh->performConvexcast(&Tris, LocalFrom.getOrigin(), LocalTo.getOrigin(), BoxMin, BoxMax);
			}
			if (!Tris.bHit)
			{
				return true;
			}
			Hit.Fraction = Tris.Best;
			Hit.Normal = FromBt(ObjectTransform.getBasis() * Tris.Normal).GetSafeNormal();
			Hit.Point = FromBt(ObjectTransform * Tris.Point);
			Hit.Triangle = Tris.Triangle;
		}
		else if (Shape->isConvex())
		{
			const EReach Reach = CannotReach(Object);
			if (Trace)
			{
				(Reach == EReach::Clear ? Trace->Clear : Trace->Met)->push_back(Object);
			}
			if (Reach != EReach::Maybe)
			{
				return true;
			}
			btVoronoiSimplexSolver Simplex;
			btGjkEpaPenetrationDepthSolver Epa;
			btContinuousConvexCollision Caster(Cast, static_cast<const btConvexShape*>(Shape), &Simplex, &Epa);
			btConvexCast::CastResult Result;
			Result.m_fraction = static_cast<btScalar>(Limit());
			if (!Caster.calcTimeOfImpact(From, To, ObjectTransform, ObjectTransform, Result) || Result.m_normal.length2() <= btScalar(0.0001) || Result.m_fraction >= Limit())
			{
				return true;
			}
			Hit.Fraction = Result.m_fraction;
			Hit.Normal = FromBt(Result.m_normal).GetSafeNormal();
			Hit.Point = FromBt(Result.m_hitPoint);
		}
		else
		{
			return true;
		}
		Collector.Add(Hit);
		return true;
	}
};
} // namespace

// Shared bodies of the query entry points.
struct FSceneQuery
{
	const FPhysicsScene::FImpl& Impl;

	void Ray(FHitCollector& Collector, const FVector& Start, const FVector& End) const
	{
		Impl.PrepareForQuery();
		if (Start == End)
		{
			return;
		}
		FRayCollector Callback(Collector);
		Impl.World.rayTest(ToBt(Start), ToBt(End), Callback);
	}

	// Bullet's contact test, with the broadphase walk taken from the pinned leaves when they hold it: the
	// same pair tests in the same order.
	void Contacts(FContactCollector& Collector, btCollisionObject& Probe) const
	{
		btVector3 Min, Max;
		Probe.getCollisionShape()->getAabb(Probe.getWorldTransform(), Min, Max);
		if (!Impl.bQueryShortcuts || !Impl.PinnedCovers(Min, Max))
		{
			Impl.World.contactTest(&Probe, Collector);
			return;
		}
		for (const btDbvtNode* Leaf : Impl.Pinned.Leaves)
		{
			const btVector3& Lo = Leaf->volume.Mins();
			const btVector3& Hi = Leaf->volume.Maxs();
			if (Lo.x() > Max.x() || Lo.y() > Max.y() || Lo.z() > Max.z() || Hi.x() < Min.x() || Hi.y() < Min.y() || Hi.z() < Min.z())
			{
				continue;
			}
			auto* Other = static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(Leaf->data)->m_clientObject);
			if (Other != &Probe && Collector.needsCollision(Other->getBroadphaseHandle()))
			{
				Impl.World.contactPairTest(&Probe, Other, Collector);
			}
		}
	}

	void Overlaps(const FQueryFilter& Filter, const FVector& Pos, const FQuat& Rot, const FCollisionShape& Shape, std::vector<FRawHit>& Out, bool bBlocksOnly, bool bStopAtFirst) const
	{
		Impl.PrepareForQuery();
		FQueryShape QShape(Shape);
		if (!QShape.Shape)
		{
			// A point overlaps nothing.
			Out.clear();
			return;
		}
		btCollisionObject Probe;
		Probe.setCollisionShape(QShape.Shape);
		Probe.setWorldTransform(ToBt(Rot, Pos));
		FContactCollector Collector(Filter, &Probe, Impl.bQueryShortcuts);
		// The collector fills Out's own storage (push-out rounds ask again and again).
		Collector.Hits.swap(Out);
		Collector.Hits.clear();
		Collector.bBlocksOnly = bBlocksOnly;
		Collector.bStopAtFirst = bStopAtFirst;
		Contacts(Collector, Probe);
		Out = std::move(Collector.Hits);
	}

	void Sweep(FHitCollector& Collector, const FVector& Start, const FVector& End, const FQuat& Rot, const FCollisionShape& Shape, FSweepTrace* Trace = nullptr) const
	{
		const FQueryFilter& Filter = Collector.Filter;
		if (Shape.IsLine() || Shape.IsNearlyZero())
		{
			Ray(Collector, Start, End);
			for (FRawHit& H : Collector.Hits)
			{
				H.Point = Start + (End - Start) * H.Fraction;
			}
			return;
		}
		// Whatever the shape already overlaps is an initial overlap, reported or not, never a hit further on.
		// A single query that wants no initial overlaps skips that test: something it starts in then shows
		// as a hit at Time 0, which is what movement needs to push out of it.
		std::vector<const btCollisionObject*> Initial;
		if (!Collector.bClosestBlockOnly || Filter.Params->bFindInitialOverlaps)
		{
			std::vector<FRawHit> Starts;
			Overlaps(Filter, Start, Rot, Shape, Starts, false, false);
			for (FRawHit& H : Starts)
			{
				Initial.push_back(H.Object);
				if (!Filter.Params->bFindInitialOverlaps)
				{
					continue;
				}
				if (Collector.bClosestBlockOnly)
				{
					if (H.Response == ECR_Block)
					{
						Collector.ClosestBlock = 0.0;
						Collector.Hits.assign(1, H);
						return;
					}
				}
				else
				{
					Collector.Hits.push_back(H);
				}
			}
		}
		if (Start == End)
		{
			return;
		}
		Impl.PrepareForQuery();
		FQueryShape QShape(Shape);
		const btTransform From = ToBt(Rot, Start);
		const btTransform To = ToBt(Rot, End);
		btVector3 BoxMin, BoxMax;
		QShape.Shape->getAabb(btTransform(From.getBasis()), BoxMin, BoxMax);
		FSweepBroadphase Callback(Collector, QShape.Shape, From, To, Impl);
		Callback.Trace = Trace;
		Collector.Skip = &Initial;
		// Every leaf the walk accepts meets the swept box; a unit of slack covers the walk's rounding.
		btVector3 SweptMin = From.getOrigin(), SweptMax = From.getOrigin();
		SweptMin.setMin(To.getOrigin());
		SweptMax.setMax(To.getOrigin());
		const btVector3 Slack(1.0, 1.0, 1.0);
		if (Impl.PinnedCovers(SweptMin + BoxMin - Slack, SweptMax + BoxMax + Slack))
		{
			// The tree walk's own test, leaf by leaf: a leaf that passes it has ancestors that pass it too.
			for (const btDbvtNode* Leaf : Impl.Pinned.Leaves)
			{
				const btVector3 Bounds[2] = {Leaf->volume.Mins() - BoxMax, Leaf->volume.Maxs() - BoxMin};
				btScalar TMin = 1.0;
				if (btRayAabb2(From.getOrigin(), Callback.m_rayDirectionInverse, Callback.m_signs, Bounds, TMin, 0.0, Callback.m_lambda_max))
				{
					Callback.process(static_cast<btDbvtProxy*>(Leaf->data));
				}
			}
		}
		else
		{
			Impl.World.getBroadphase()->rayTest(From.getOrigin(), To.getOrigin(), Callback, BoxMin, BoxMax);
		}
		Collector.Skip = nullptr;
	}
};

// ---------------------------------------------------------------------------------------------------
// Queries

bool FPhysicsScene::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	OutHit = FHitResult(Start, End);
	if (!ValidPoints(Start, End))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByChannel(TraceChannel, Params, ResponseParam, false);
	FHitCollector Collector(Filter, true, &Impl->SingleHits);
	FSceneQuery{*Impl}.Ray(Collector, Start, End);
	if (Collector.Hits.empty())
	{
		return false;
	}
	OutHit = MakeHit(Collector.Hits[0], Start, End, false);
	return true;
}

bool FPhysicsScene::LineTraceMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	OutHits.Reset();
	if (!ValidPoints(Start, End))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByChannel(TraceChannel, Params, ResponseParam, true);
	FHitCollector Collector(Filter, false);
	FSceneQuery{*Impl}.Ray(Collector, Start, End);
	return FinishMulti(Collector.Hits, Start, End, false, OutHits);
}

bool FPhysicsScene::LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params) const
{
	OutHit = FHitResult(Start, End);
	if (!ValidPoints(Start, End))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByObjectType(ObjectQueryParams, Params, false);
	FHitCollector Collector(Filter, true, &Impl->SingleHits);
	FSceneQuery{*Impl}.Ray(Collector, Start, End);
	if (Collector.Hits.empty())
	{
		return false;
	}
	OutHit = MakeHit(Collector.Hits[0], Start, End, false);
	return true;
}

bool FPhysicsScene::LineTraceMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params) const
{
	OutHits.Reset();
	if (!ValidPoints(Start, End))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByObjectType(ObjectQueryParams, Params, true);
	FHitCollector Collector(Filter, false);
	FSceneQuery{*Impl}.Ray(Collector, Start, End);
	FinishMulti(Collector.Hits, Start, End, false, OutHits);
	return OutHits.Num() > 0;
}

bool FPhysicsScene::SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	OutHit = FHitResult(Start, End);
	if (!ValidQuery(Start, End, Rot, CollisionShape))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByChannel(TraceChannel, Params, ResponseParam, false);
	FHitCollector Collector(Filter, true, &Impl->SingleHits);
	FSceneQuery{*Impl}.Sweep(Collector, Start, End, Rot, CollisionShape);
	if (Collector.Hits.empty())
	{
		return false;
	}
	OutHit = MakeHit(Collector.Hits[0], Start, End, true);
	return true;
}

bool SameQueryParams(const FCollisionQueryParams& A, const FCollisionQueryParams& B)
{
	return A.bFindInitialOverlaps == B.bFindInitialOverlaps && A.bIgnoreBlocks == B.bIgnoreBlocks && A.bIgnoreTouches == B.bIgnoreTouches && A.bTraceComplex == B.bTraceComplex && A.bReturnFaceIndex == B.bReturnFaceIndex && A.TraceTag == B.TraceTag && A.OwnerTag == B.OwnerTag && A.GetIgnoredActors() == B.GetIgnoredActors() && A.GetIgnoredComponents() == B.GetIgnoredComponents();
}

bool SameResponses(const FCollisionResponseParams& A, const FCollisionResponseParams& B)
{
	return std::memcmp(&A.CollisionResponse.EnumArray, &B.CollisionResponse.EnumArray, sizeof(A.CollisionResponse.EnumArray)) == 0;
}

namespace
{
bool SameBits(const void* A, const void* B, size_t Size)
{
	return std::memcmp(A, B, Size) == 0;
}

bool SameShape(const FCollisionShape& A, const FCollisionShape& B)
{
	return A.ShapeType == B.ShapeType && SameBits(&A.HalfExtent, &B.HalfExtent, sizeof(FVector)) && SameBits(&A.Radius, &B.Radius, sizeof(double)) && SameBits(&A.HalfHeight, &B.HalfHeight, sizeof(double));
}
} // namespace

bool FPhysicsScene::SweepSingleByChannel(FSweepMemo& Memo, FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	if (!Impl->bQueryShortcuts || Params.bFindInitialOverlaps || CollisionShape.IsLine() || CollisionShape.IsNearlyZero() || Start == End || !ValidQuery(Start, End, Rot, CollisionShape))
	{
		return SweepSingleByChannel(OutHit, Start, End, Rot, TraceChannel, CollisionShape, Params, ResponseParam);
	}
	if (Memo.Scene != this || Memo.Channel != TraceChannel || !SameResponses(Memo.Responses, ResponseParam) || !SameQueryParams(Memo.Params, Params))
	{
		Memo.Forget();
		Memo.Scene = this;
		Memo.Channel = TraceChannel;
		Memo.Params = Params;
		Memo.Responses = ResponseParam;
	}
	Impl->PrepareForQuery();
	const FQueryFilter Filter = FQueryFilter::ByChannel(TraceChannel, Params, ResponseParam, false);
	// A digest of the sweep's bits, so that most entries are passed over at one compare.
	uint64 Key = static_cast<uint64>(CollisionShape.ShapeType);
	for (const double* V : {&Start.X, &Start.Y, &Start.Z, &End.X, &End.Y, &End.Z, &CollisionShape.Radius, &CollisionShape.HalfHeight})
	{
		uint64 Bits;
		std::memcpy(&Bits, V, sizeof(Bits));
		Key = (Key ^ Bits) * 0x9E3779B97F4A7C15ull;
	}
	FSweepMemo::FEntry* Entry = nullptr;
	for (size_t i = 0; i < Memo.Keys.size(); ++i)
	{
		FSweepMemo::FEntry& E = Memo.Entries[i];
		if (Memo.Keys[i] == Key && SameBits(&E.Start, &Start, sizeof(FVector)) && SameBits(&E.End, &End, sizeof(FVector)) && SameBits(&E.Rot, &Rot, sizeof(FQuat)) && SameShape(E.Shape, CollisionShape))
		{
			Entry = &E;
			break;
		}
	}
	if (Entry && Entry->Stamp >= Impl->EverythingStamp && Entry->Stamp <= Impl->Stamp)
	{
		// The same walk again, casting nothing: the same bodies in the same order, none changed since.
		bool bSame = Entry->Stamp == Impl->Stamp;
		if (!bSame)
		{
			FSweepTrace Check{&Entry->Met, &Entry->Clear, true, Entry->Stamp};
			FHitCollector Lister(Filter, true, &Impl->SingleHits);
			FSceneQuery{*Impl}.Sweep(Lister, Start, End, Rot, CollisionShape, &Check);
			bSame = !Check.bDiffers && Check.Next == Entry->Met.size();
		}
		if (bSame)
		{
			++Memo.NumReused;
			OutHit = Entry->Hit;
			return Entry->bHit;
		}
	}
	if (!Entry)
	{
		constexpr size_t Kept = 12;
		if (Memo.Entries.size() < Kept)
		{
			Memo.Keys.push_back(Key);
			Entry = &Memo.Entries.emplace_back();
		}
		else
		{
			Memo.Keys[Memo.Next] = Key;
			Entry = &Memo.Entries[Memo.Next];
			Memo.Next = (Memo.Next + 1) % Kept;
		}
		Entry->Start = Start;
		Entry->End = End;
		Entry->Rot = Rot;
		Entry->Shape = CollisionShape;
	}
	OutHit = FHitResult(Start, End);
	FHitCollector Collector(Filter, true, &Impl->SingleHits);
	Entry->Met.clear();
	Entry->Clear.clear();
	FSweepTrace Trace{&Entry->Met, &Entry->Clear};
	FSceneQuery{*Impl}.Sweep(Collector, Start, End, Rot, CollisionShape, &Trace);
	Entry->Stamp = Impl->Stamp;
	Entry->bHit = !Collector.Hits.empty();
	if (Entry->bHit)
	{
		OutHit = MakeHit(Collector.Hits[0], Start, End, true);
	}
	Entry->Hit = OutHit;
	return Entry->bHit;
}

bool FPhysicsScene::SweepMultiByChannel(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	OutHits.Reset();
	if (!ValidQuery(Start, End, Rot, CollisionShape))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByChannel(TraceChannel, Params, ResponseParam, true);
	FHitCollector Collector(Filter, false);
	FSceneQuery{*Impl}.Sweep(Collector, Start, End, Rot, CollisionShape);
	return FinishMulti(Collector.Hits, Start, End, true, OutHits);
}

bool FPhysicsScene::SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	OutHit = FHitResult(Start, End);
	if (!ValidQuery(Start, End, Rot, CollisionShape))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByObjectType(ObjectQueryParams, Params, false);
	FHitCollector Collector(Filter, true, &Impl->SingleHits);
	FSceneQuery{*Impl}.Sweep(Collector, Start, End, Rot, CollisionShape);
	if (Collector.Hits.empty())
	{
		return false;
	}
	OutHit = MakeHit(Collector.Hits[0], Start, End, true);
	return true;
}

bool FPhysicsScene::SweepMultiByObjectType(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	OutHits.Reset();
	if (!ValidQuery(Start, End, Rot, CollisionShape))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByObjectType(ObjectQueryParams, Params, true);
	FHitCollector Collector(Filter, false);
	FSceneQuery{*Impl}.Sweep(Collector, Start, End, Rot, CollisionShape);
	FinishMulti(Collector.Hits, Start, End, true, OutHits);
	return OutHits.Num() > 0;
}

namespace
{
void ToOverlaps(const std::vector<FRawHit>& Raw, TArray<FOverlapResult>& Out)
{
	std::vector<FRawHit> Sorted = Raw;
	std::stable_sort(Sorted.begin(), Sorted.end(), [](const FRawHit& A, const FRawHit& B) {
		const FBody* BA = BodyOf(A.Object);
		const FBody* BB = BodyOf(B.Object);
		return BA->Id != BB->Id ? BA->Id < BB->Id : ItemOf(A.Object) < ItemOf(B.Object);
	});
	for (const FRawHit& R : Sorted)
	{
		const FBody* Body = BodyOf(R.Object);
		FOverlapResult O;
		O.Actor = Body->Desc.Owner;
		O.Component = Body->Desc.Component;
		O.ItemIndex = ItemOf(R.Object);
		O.bBlockingHit = R.Response == ECR_Block;
		Out.Add(O);
	}
}
} // namespace

bool FPhysicsScene::OverlapMultiByChannel(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	OutOverlaps.Reset();
	if (!ValidQuery(Pos, Pos, Rot, CollisionShape))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByChannel(TraceChannel, Params, ResponseParam, true);
	std::vector<FRawHit> Raw;
	FSceneQuery{*Impl}.Overlaps(Filter, Pos, Rot, CollisionShape, Raw, false, false);
	ToOverlaps(Raw, OutOverlaps);
	for (const FOverlapResult& O : OutOverlaps)
	{
		if (O.bBlockingHit)
		{
			return true;
		}
	}
	return false;
}

bool FPhysicsScene::OverlapMultiByObjectType(TArray<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	OutOverlaps.Reset();
	if (!ValidQuery(Pos, Pos, Rot, CollisionShape))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByObjectType(ObjectQueryParams, Params, true);
	std::vector<FRawHit> Raw;
	FSceneQuery{*Impl}.Overlaps(Filter, Pos, Rot, CollisionShape, Raw, false, false);
	ToOverlaps(Raw, OutOverlaps);
	return OutOverlaps.Num() > 0;
}

bool FPhysicsScene::OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	if (!ValidQuery(Pos, Pos, Rot, CollisionShape))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByChannel(TraceChannel, Params, ResponseParam, false);
	std::vector<FRawHit> Raw;
	FSceneQuery{*Impl}.Overlaps(Filter, Pos, Rot, CollisionShape, Raw, true, true);
	return !Raw.empty();
}

bool FPhysicsScene::OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	if (!ValidQuery(Pos, Pos, Rot, CollisionShape))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByObjectType(ObjectQueryParams, Params, false);
	std::vector<FRawHit> Raw;
	FSceneQuery{*Impl}.Overlaps(Filter, Pos, Rot, CollisionShape, Raw, false, true);
	return !Raw.empty();
}

bool FPhysicsScene::ComputePenetrationAdjustment(FVector& OutAdjustment, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params, const FCollisionResponseParams& ResponseParam) const
{
	OutAdjustment = FVector::ZeroVector;
	if (!ValidQuery(Pos, Pos, Rot, CollisionShape))
	{
		return false;
	}
	const FQueryFilter Filter = FQueryFilter::ByChannel(TraceChannel, Params, ResponseParam, false);
	// A little beyond the contact, so the next sweep starts clear.
	constexpr double Skin = 0.125;
	constexpr double Tolerance = 0.01;
	bool bPenetrating = false;
	std::vector<FRawHit> Raw;
	for (int32 Round = 0; Round < 4; ++Round)
	{
		FSceneQuery{*Impl}.Overlaps(Filter, Pos + OutAdjustment, Rot, CollisionShape, Raw, true, false);
		FVector Push;
		for (const FRawHit& H : Raw)
		{
			if (H.Depth > Tolerance)
			{
				Push += H.Normal * (H.Depth + Skin);
			}
		}
		if (Push.IsNearlyZero(1e-6))
		{
			break;
		}
		bPenetrating = true;
		OutAdjustment += Push;
	}
	return bPenetrating;
}

void FPhysicsScene::SetQueryShortcuts(bool bOn)
{
	Impl->bQueryShortcuts = bOn;
	Impl->Pinned.bActive = false;
}

void FPhysicsScene::PinQueryRegion(const FBox& Box) const
{
	FPhysicsScene::FImpl::FPinnedRegion& P = Impl->Pinned;
	P.bActive = Impl->bQueryShortcuts && Box.IsValid && !Box.Min.ContainsNaN() && !Box.Max.ContainsNaN();
	P.bGathered = false;
	P.Meshes.clear();
	++Impl->RegionSerial;
	P.Min = ToBt(Box.Min);
	P.Max = ToBt(Box.Max);
	P.Half = (P.Max - P.Min) * btScalar(0.5);
}

void FPhysicsScene::UnpinQueryRegion() const
{
	Impl->Pinned.bActive = false;
}

uint64 FPhysicsScene::GetChangeStamp() const
{
	return Impl->Stamp;
}

bool FPhysicsScene::IsUnchangedSince(uint64 Stamp, const FBox& Box) const
{
	// A query now would first rebuild a tree grown out of balance.
	Impl->PrepareForQuery();
	if (Stamp < Impl->EverythingStamp || Stamp > Impl->Stamp || !Box.IsValid || Box.Min.ContainsNaN() || Box.Max.ContainsNaN())
	{
		return false;
	}
	bool bUnchanged = true;
	const bool bVisited = FPhysicsScene::FImpl::ForEachStampCell(Box.Min.X, Box.Min.Y, Box.Max.X, Box.Max.Y, [this, Stamp, &bUnchanged](size_t Cell) {
		bUnchanged = bUnchanged && Impl->CellStamps[Cell] <= Stamp;
	});
	return bVisited && bUnchanged;
}
