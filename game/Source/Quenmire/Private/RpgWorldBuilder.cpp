/*
 * Turns a world layout into scenery made of components on one actor: ground, props, towns,
 * landmarks, dungeons and an outer wall. Build walks the layout in a fixed order and passes one
 * seeded random stream through the props and dungeon rooms, so the order is part of the result.
 * Repeated shapes go through AddShape, which pools them as instances by mesh, colour and
 * collision. Ground tiles are procedural meshes, and GroundLook chooses their material and records
 * what it uses in GroundLooks.
 */
#include "RpgWorldBuilder.h"

#include "Components/BoxComponent.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/LightComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Engine/EngineAssets.h"
#include "Engine/GameInstance.h"
#include "Engine/StaticMesh.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "HAL/FileManager.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Misc/Paths.h"
#include "Quenmire.h"
#include "RpgGroundTexture.h"
#include "RpgPackSubsystem.h"

#include <cmath>

namespace
{
struct FBuilderAssets
{
	UStaticMesh* Cube = nullptr;
	UStaticMesh* Sphere = nullptr;
	UStaticMesh* Cylinder = nullptr;
	UStaticMesh* Cone = nullptr;
	UMaterialInterface* ShapeMaterial = nullptr;
};

// Engine assets live as long as the process, so they are looked up once.
const FBuilderAssets& GetBuilderAssets()
{
	static const FBuilderAssets Assets = [] {
		FBuilderAssets A;
		A.Cube = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube");
		A.Sphere = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Sphere.Sphere");
		A.Cylinder = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cylinder.Cylinder");
		A.Cone = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cone.Cone");
		A.ShapeMaterial = LoadObject<UMaterialInterface>(nullptr, "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial");
		return A;
	}();
	return Assets;
}

const FName BlockAllProfile("BlockAll");
const FName NoCollisionProfile("NoCollision");
const FName ColorParameter("Color");

// 65 vertices make 64 cells of 250 units, so the ground spans Y from -8000 to 8000.
constexpr int32 GroundColumns = 65;

// The order matters: applying a profile also sets the object type, so the type must be set
// afterwards. The pieces then block like BlockAll, yet object queries for world-static things,
// such as the telegraph's ground trace, pass them by.
void SetWorldCollision(UPrimitiveComponent* Component, bool bCollide)
{
	Component->SetCollisionProfileName(bCollide ? BlockAllProfile : NoCollisionProfile);
	Component->SetCollisionObjectType(ECC_WorldDynamic);
}

// Sizes and heights are mesh scales, where 1 is 100 units on the engine's basic shapes. Sink is
// the share of the height that is buried, and Mesh is an index into the array in ScatterProps.
FRpgPropKind Prop(int32 Mesh, float R, float G, float B, float MinSize, float MaxSize, float MinHeight, float MaxHeight, float Weight, float Sink)
{
	FRpgPropKind Kind;
	Kind.Mesh = Mesh;
	Kind.Color = FLinearColor(R, G, B, 1.0f);
	Kind.MinSize = MinSize;
	Kind.MaxSize = MaxSize;
	Kind.MinHeight = MinHeight;
	Kind.MaxHeight = MaxHeight;
	Kind.Weight = Weight;
	Kind.Sink = Sink;
	return Kind;
}

// Packs are often made on systems that ignore case, so a picture whose name differs only in case is
// taken when the exact name is missing.
FString FindPictureIgnoringCase(const FString& Path)
{
	if (FPaths::FileExists(Path))
	{
		return Path;
	}
	const FString Folder = FPaths::GetPath(Path);
	const FString Wanted = FPaths::GetCleanFilename(Path);
	TArray<FString> Names;
	IFileManager::Get().FindFiles(Names, *Folder, "png");
	for (const FString& Name : Names)
	{
		if (Name.Equals(Wanted, ESearchCase::IgnoreCase))
		{
			return FPaths::Combine(Folder, Name);
		}
	}
	return FString();
}
} // namespace

ARpgWorldBuilder::ARpgWorldBuilder()
{
	PrimaryActorTick.bCanEverTick = false;
	SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root")));
	const FBuilderAssets& Assets = GetBuilderAssets();
	Cube = Assets.Cube;
	Sphere = Assets.Sphere;
	Cylinder = Assets.Cylinder;
	Cone = Assets.Cone;
	ShapeMaterial = Assets.ShapeMaterial;
}

void ARpgWorldBuilder::Build(const FRpgWorldLayout& Layout)
{
	// The addition is done unsigned so that the largest seed wraps round instead of overflowing a
	// signed integer. Adding one keeps this stream apart from one started with the layout's seed
	// itself.
	FRandomStream Props(static_cast<int32>(static_cast<uint32>(Layout.Seed) + 1u));
	// Props is shared by all regions and later by the dungeon rooms, so one extra random draw here
	// changes everything placed after it for the same seed.
	for (const FRpgLayoutRegion& Region : Layout.Regions)
	{
		BuildRegionGround(Layout, Region);
		ScatterProps(Layout, Region, Props);
	}
	for (const FRpgLayoutTown& Town : Layout.Towns)
	{
		BuildTown(Layout, Town);
	}
	for (const FRpgLayoutLandmark& Landmark : Layout.Landmarks)
	{
		BuildLandmark(Layout, Landmark);
	}
	BuildRegionMarkers(Layout);
	for (const FRpgLayoutSite& Site : Layout.Sites)
	{
		BuildDungeonEntrance(Layout, Site);
		BuildDungeonRooms(Layout, Site, Props);
	}
	BuildBoundary(Layout);
}

// Builds a key such as "Cube|(R=...)|1". Colours are compared by their printed digits, so two that
// print alike share a component.
FString ARpgWorldBuilder::ShapeKey(const UStaticMesh* Mesh, const FLinearColor& Color, bool bCollide)
{
	return FString::Printf("%s|%s|%d", Mesh ? *Mesh->GetName() : "None", *Color.ToString(), bCollide ? 1 : 0);
}

// Finds or creates the single instanced component for a mesh, colour and collision setting.
// Material and collision belong to the whole component, not to one instance, which is why both are
// part of the key.
UInstancedStaticMeshComponent* ARpgWorldBuilder::GetShapeComponent(UStaticMesh* Mesh, const FLinearColor& Color, bool bCollide)
{
	const FString Key = ShapeKey(Mesh, Color, bCollide);
	if (UInstancedStaticMeshComponent* const* Found = Shapes.Find(Key))
	{
		return *Found;
	}
	UInstancedStaticMeshComponent* Component = NewObject<UInstancedStaticMeshComponent>(this);
	Component->SetMobility(EComponentMobility::Static);
	Component->SetupAttachment(GetRootComponent());
	Component->SetStaticMesh(Mesh);
	SetWorldCollision(Component, bCollide);
	Component->SetCullDistances(0, 30000);
	if (UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(ShapeMaterial, this))
	{
		Material->SetVectorParameterValue(ColorParameter, Color);
		Component->SetMaterial(0, Material);
	}
	// Registered last, so the component enters the world with its mesh, collision and material
	// already set.
	Component->RegisterComponent();
	Shapes.Add(Key, Component);
	return Component;
}

// Location is the middle of the shape's underside, which lets callers place things directly on a
// ground height. A missing mesh is skipped.
void ARpgWorldBuilder::AddShape(UStaticMesh* Mesh, const FLinearColor& Color, const FVector& Location, const FVector& Scale, float Yaw, bool bCollide)
{
	if (!Mesh)
	{
		return;
	}
	// The basic shapes are 100 units tall with their origin in the middle, so they are raised by
	// half their height: a Z scale of 3 lifts by 150. Bottom thus holds the shape's middle.
	const FVector Bottom(Location.X, Location.Y, Location.Z + Scale.Z * 50.0);
	GetShapeComponent(Mesh, Color, bCollide)->AddInstance(FTransform(FRotator(0.0, Yaw, 0.0), Bottom, Scale), true);
}

// Builds a wall 60 units thick whose foot is at Z. Pieces shorter or lower than one unit are
// dropped, which AddWallWithDoor relies on for leftovers.
void ARpgWorldBuilder::AddWall(const FVector2D& A, const FVector2D& B, float Z, float Height, const FLinearColor& Color)
{
	const float Length = static_cast<float>(FVector2D::Distance(A, B));
	if (Length < 1.0f || Height < 1.0f)
	{
		return;
	}
	const FVector2D Mid = (A + B) * 0.5;
	// Walls run along X or Y only: the longer axis decides. From (0, 0) to (0, 400) the cube is
	// scaled 4 long and turned 90 degrees; a diagonal would be laid along an axis too.
	const float Yaw = FMath::Abs(B.X - A.X) >= FMath::Abs(B.Y - A.Y) ? 0.0f : 90.0f;
	AddShape(Cube, Color, FVector(Mid.X, Mid.Y, Z), FVector(Length * 0.01f, 0.6f, Height * 0.01f), Yaw, true);
}

// With a door, the wall becomes two side pieces and a lintel above an opening 330 high and twice
// HalfGap wide. HalfGap must stay below half the wall's length, or the side pieces would cross the
// opening.
void ARpgWorldBuilder::AddWallWithDoor(const FVector2D& A, const FVector2D& B, bool bDoor, float Z, float Height, const FLinearColor& Color, float HalfGap)
{
	if (!bDoor)
	{
		AddWall(A, B, Z, Height, Color);
		return;
	}
	const FVector2D Delta = B - A;
	const double LengthSquared = Delta.X * Delta.X + Delta.Y * Delta.Y;
	// Coinciding ends give a zero direction instead of a division by zero; all three pieces then
	// have no length and AddWall drops them.
	const FVector2D U = LengthSquared <= 1e-8 ? FVector2D(0.0, 0.0) : Delta * (1.0 / std::sqrt(LengthSquared));
	const FVector2D Mid = (A + B) * 0.5;
	AddWall(A, Mid - U * HalfGap, Z, Height, Color);
	AddWall(Mid + U * HalfGap, B, Z, Height, Color);
	// A wall 500 high gets a lintel of 170; at 330 or lower nothing is left and AddWall skips it.
	AddWall(Mid - U * HalfGap, Mid + U * HalfGap, Z + 330.0f, Height - 330.0f, Color);
}

UProceduralMeshComponent* ARpgWorldBuilder::NewGroundComponent()
{
	UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>(this);
	// Collision is cooked at once when a section is created, so the ground can be stood on as soon
	// as it is built.
	Mesh->bUseAsyncCooking = false;
	Mesh->SetMobility(EComponentMobility::Static);
	Mesh->SetupAttachment(GetRootComponent());
	Mesh->RegisterComponent();
	SetWorldCollision(Mesh, true);
	return Mesh;
}

UMaterialInterface* ARpgWorldBuilder::PlainMaterial(const FLinearColor& Color)
{
	UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(ShapeMaterial, this);
	if (Material)
	{
		Material->SetVectorParameterValue(ColorParameter, Color);
	}
	return Material;
}

// Chooses the material for a ground tile: a textured one when MakeGroundMaterial supplies it, else
// the plain colour. bMadeTexture tells whether the texture was created at run time and may be
// adopted by this actor.
UMaterialInterface* ARpgWorldBuilder::GroundLook(UTexture2D* Texture, bool bMadeTexture, bool bRock, float TileMetres, const FLinearColor& Color)
{
	// A made texture that nothing owns yet becomes this world's, material or not, so that it is
	// neither lost nor made again for the next tile while the world stands. Engine assets keep
	// their owner.
	if (Texture && bMadeTexture && !Texture->GetOuter())
	{
		Texture->SetOuter(this);
	}
	// Only what this world owns, or engine assets, which live as long as the process: never a raw
	// reference to something another owner may free first.
	if (Texture && (Texture->GetOuter() == this || !bMadeTexture))
	{
		// Several tiles can share a texture, so it is listed once; each material is new and is
		// simply added.
		GroundLooks.AddUnique(Texture);
	}
	if (UMaterialInstanceDynamic* Material = MakeGroundMaterial(Texture, this, bRock, TileMetres))
	{
		GroundLooks.Add(Material);
		return Material;
	}
	return PlainMaterial(Color);
}

// Looks for art/ground/<region id>.png in the loaded pack. Null covers no pack, a refused id and a
// missing file alike, and sends BuildRegionGround on to its next source.
UTexture2D* ARpgWorldBuilder::FindGroundPicture(FName RegionId)
{
	UGameInstance* GameInstance = UGameplayStatics::GetGameInstance(this);
	URpgPackSubsystem* Packs = GameInstance ? GameInstance->GetSubsystem<URpgPackSubsystem>() : nullptr;
	if (!Packs || !Packs->IsPackLoaded())
	{
		return nullptr;
	}
	FString Path;
	if (!FPaths::CombineChecked(FPaths::ConvertRelativePathToFull(Packs->GetPackDirectory()), {"art", "ground", RegionId.ToString() + ".png"}, Path))
	{
		// Region ids come with packs that may have been downloaded: one that would leave the pack's
		// folder names no picture.
		UE_LOG(LogQuenmire, Warning, "The ground picture of region '%s' is refused: the id would leave the pack's art folder", *RegionId.ToString());
		return nullptr;
	}
	const FString Found = FindPictureIgnoringCase(Path);
	return Found.IsEmpty() ? nullptr : LoadGroundPicture(Found);
}

// Lays a grid of 250-unit cells over the region, with heights taken from the layout at world
// coordinates, then picks a texture for it.
void ARpgWorldBuilder::BuildRegionGround(const FRpgWorldLayout& Layout, const FRpgLayoutRegion& Region)
{
	UProceduralMeshComponent* Mesh = NewGroundComponent();
	// Rounds to the nearest whole row: a length of 6100 gives 24 rows, which cover 6000. Region
	// lengths need to be multiples of 250 for neighbouring tiles to meet exactly.
	const int32 N = static_cast<int32>(std::floor((Region.EndX - Region.StartX) / 250.0f + 0.5f));
	if (N < 1)
	{
		return;
	}
	TArray<FVector> Vertices;
	TArray<FVector> Normals;
	TArray<FVector2D> UVs;
	Vertices.Reserve((N + 1) * GroundColumns);
	Normals.Reserve((N + 1) * GroundColumns);
	UVs.Reserve((N + 1) * GroundColumns);
	for (int32 i = 0; i <= N; ++i)
	{
		for (int32 j = 0; j < GroundColumns; ++j)
		{
			const float X = Region.StartX + 250.0f * static_cast<float>(i);
			const float Y = -8000.0f + 250.0f * static_cast<float>(j);
			Vertices.Add(FVector(X, Y, Layout.HeightAt(X, Y)));
			// The slope comes from heights 50 units to each side, hence 100 as the vertical part.
			// Ground that rises 10 along X over that span gives (-10, 0, 100), which leans back
			// from the rise. Sampling the layout instead of the triangles gives both regions the
			// same normal along a shared edge.
			const FVector Slope(Layout.HeightAt(X - 50.0f, Y) - Layout.HeightAt(X + 50.0f, Y), Layout.HeightAt(X, Y - 50.0f) - Layout.HeightAt(X, Y + 50.0f), 100.0f);
			Normals.Add(Slope.GetSafeNormal());
			UVs.Add(FVector2D(i, j));
		}
	}
	TArray<int32> Top;
	TArray<int32> Bottom;
	Top.Reserve(N * (GroundColumns - 1) * 6);
	Bottom.Reserve(N * (GroundColumns - 1) * 6);
	for (int32 i = 0; i < N; ++i)
	{
		for (int32 j = 0; j < GroundColumns - 1; ++j)
		{
			// A is the cell's first corner and A + 1 its neighbour in Y. The 65 and 66 below step
			// to the next row in X and must change together with GroundColumns.
			const int32 A = i * GroundColumns + j;
			Top.Append({A, A + 65, A + 66, A + 66, A + 1, A});
			// The same two triangles with reversed winding, so the ground also shows from the
			// other side.
			Bottom.Append({A, A + 66, A + 65, A + 66, A, A + 1});
		}
	}
	Mesh->CreateMeshSection_LinearColor(0, Vertices, Top, Normals, UVs, TArray<FLinearColor>(), TArray<FProcMeshTangent>(), false);
	// Only this section creates collision; both use the same vertices, so a second collision mesh
	// would be a duplicate.
	Mesh->CreateMeshSection_LinearColor(1, Vertices, Bottom, Normals, UVs, TArray<FLinearColor>(), TArray<FProcMeshTangent>(), true);

	// Sources are tried in order: the pack's picture, the starter texture, then a generated one.
	// The tile size and bMade must change with the source, since GroundLook may take ownership
	// only of textures made at run time.
	UTexture2D* Texture = FindGroundPicture(Region.Id);
	float TileMetres = 7.0f;
	bool bMade = true;
	if (!Texture)
	{
		Texture = GetStarterGroundTexture(Region.Biome);
		TileMetres = 3.0f;
		bMade = false;
	}
	if (!Texture)
	{
		Texture = MakeBiomeGroundTexture(Region.Biome, this);
		TileMetres = 7.0f;
		bMade = true;
	}
	UMaterialInterface* Material = GroundLook(Texture, bMade, true, TileMetres, FindBiome(Region.Biome).GroundColor);
	Mesh->SetMaterial(0, Material);
	Mesh->SetMaterial(1, Material);
}

// Lays a flat two-sided rectangle at height Z, with collision on its second section. The texture
// is always passed on as a made one, so GroundLook may adopt it. bRock also selects the tile size,
// 7 or 4 metres.
void ARpgWorldBuilder::AddQuad(const FBox2D& Rect, float Z, UTexture2D* Texture, const FLinearColor& Color, bool bRock)
{
	UProceduralMeshComponent* Mesh = NewGroundComponent();
	const TArray<FVector> Vertices = {FVector(Rect.Min.X, Rect.Min.Y, Z), FVector(Rect.Max.X, Rect.Min.Y, Z), FVector(Rect.Max.X, Rect.Max.Y, Z), FVector(Rect.Min.X, Rect.Max.Y, Z)};
	const TArray<FVector> Normals = {FVector(0, 0, 1), FVector(0, 0, 1), FVector(0, 0, 1), FVector(0, 0, 1)};
	const TArray<FVector2D> UVs = {FVector2D(0, 0), FVector2D(1, 0), FVector2D(1, 1), FVector2D(0, 1)};
	Mesh->CreateMeshSection_LinearColor(0, Vertices, {0, 1, 2, 2, 3, 0}, Normals, UVs, TArray<FLinearColor>(), TArray<FProcMeshTangent>(), false);
	Mesh->CreateMeshSection_LinearColor(1, Vertices, {0, 2, 1, 2, 0, 3}, Normals, UVs, TArray<FLinearColor>(), TArray<FProcMeshTangent>(), true);
	UMaterialInterface* Material = GroundLook(Texture, true, bRock, bRock ? 7.0f : 4.0f, Color);
	Mesh->SetMaterial(0, Material);
	Mesh->SetMaterial(1, Material);
}

void ARpgWorldBuilder::AddPointLight(const FVector& Location, float Intensity, float Radius, const FLinearColor& Color)
{
	UPointLightComponent* Light = NewObject<UPointLightComponent>(this);
	// A world built at run time has no baked lighting, so the light has to be fully dynamic.
	Light->SetMobility(EComponentMobility::Movable);
	Light->SetupAttachment(GetRootComponent());
	Light->SetRelativeLocation(Location);
	Light->SetIntensityUnits(ELightUnits::Candelas);
	Light->SetIntensity(Intensity);
	Light->SetAttenuationRadius(Radius);
	Light->SetLightColor(Color, true);
	Light->SetCastShadows(false);
	Light->RegisterComponent();
}

// Point is the top of the post, not its foot: the post covers the 70 units below it, and the flame
// runs from 5 below to 40 above, where the light sits.
void ARpgWorldBuilder::AddLamp(const FVector& Point)
{
	AddShape(Cylinder, FLinearColor(0.2f, 0.13f, 0.08f, 1.0f), FVector(Point.X, Point.Y, Point.Z - 70.0), FVector(0.14, 0.14, 0.7), 0.0f, false);
	AddShape(Sphere, FLinearColor(1.0f, 0.45f, 0.08f, 1.0f), FVector(Point.X, Point.Y, Point.Z - 5.0), FVector(0.3, 0.3, 0.45), 0.0f, false);
	AddPointLight(FVector(Point.X, Point.Y, Point.Z + 40.0), 60.0f, 1700.0f, FLinearColor(1.0f, 0.62f, 0.32f, 1.0f));
}

// Direction is expected to be a unit vector along X or Y, pointing from the gate towards Point.
// The frame stands 120 units behind Point, while the glowing disc lies at Point itself. None of
// the parts collide, so the gate can be walked through.
void ARpgWorldBuilder::AddGate(const FVector& Point, const FVector2D& Direction)
{
	const FLinearColor Glow(0.35f, 0.75f, 1.0f, 1.0f);
	const FLinearColor Stone(0.5f, 0.5f, 0.52f, 1.0f);
	const FVector2D Base(Point.X - Direction.X * 120.0, Point.Y - Direction.Y * 120.0);
	// A Direction along Y makes the frame span X without a turn; along X it is turned 90 degrees
	// and the posts are spread in Y instead.
	const bool bAcross = FMath::Abs(Direction.X) <= 0.5;
	const float Yaw = bAcross ? 0.0f : 90.0f;
	AddShape(Cube, Glow, FVector(Base.X + Direction.X * 5.0, Base.Y + Direction.Y * 5.0, Point.Z), FVector(3.2, 0.1, 3.0), Yaw, false);
	for (const double S : {-1.0, 1.0})
	{
		const FVector Post = bAcross ? FVector(Base.X + S * 190.0, Base.Y, Point.Z) : FVector(Base.X, Base.Y + S * 190.0, Point.Z);
		AddShape(Cylinder, Stone, Post, FVector(0.45, 0.45, 3.3), 0.0f, false);
	}
	// 420 units wide, enough to reach over posts 190 to each side; it starts at 300 and so
	// overlaps their top 30 units.
	AddShape(Cube, Stone, FVector(Base.X, Base.Y, Point.Z + 300.0), FVector(4.2, 0.4, 0.4), Yaw, false);
	AddShape(Cylinder, Glow, FVector(Point.X, Point.Y, Point.Z - 2.0), FVector(2.6, 2.6, 0.05), 0.0f, false);
	AddPointLight(FVector(Point.X, Point.Y, Point.Z + 200.0), 40.0f, 1000.0f, Glow);
}

// The weights in each list add up to 1, as ScatterProps expects when it picks a kind. An unknown
// biome gets a single grey sphere kind, so the list is never empty.
TArray<FRpgPropKind> ARpgWorldBuilder::PropsForBiome(FName Biome)
{
	const FString Name = Biome.ToString();
	auto Is = [&Name](const char* Row) { return Name.Equals(FString(Row), ESearchCase::IgnoreCase); };
	// These numbers must match the order of Meshes in ScatterProps.
	constexpr int32 CubeMesh = 0;
	constexpr int32 SphereMesh = 1;
	constexpr int32 CylinderMesh = 2;
	constexpr int32 ConeMesh = 3;
	if (Is("forest"))
	{
		return {Prop(ConeMesh, 0.08f, 0.22f, 0.08f, 2, 3.5f, 4, 7, 0.85f, 0), Prop(SphereMesh, 0.12f, 0.28f, 0.10f, 1.5f, 2.5f, 1, 1.5f, 0.15f, 0.3f)};
	}
	if (Is("swamp"))
	{
		return {Prop(CylinderMesh, 0.20f, 0.17f, 0.12f, 0.3f, 0.5f, 3, 6, 0.5f, 0), Prop(SphereMesh, 0.18f, 0.24f, 0.12f, 2, 4, 0.6f, 1, 0.5f, 0.4f)};
	}
	if (Is("desert"))
	{
		return {Prop(SphereMesh, 0.60f, 0.45f, 0.30f, 1.5f, 4, 1, 2.5f, 0.7f, 0.3f), Prop(CylinderMesh, 0.20f, 0.40f, 0.18f, 0.4f, 0.6f, 2, 4, 0.3f, 0)};
	}
	if (Is("tundra"))
	{
		return {Prop(ConeMesh, 0.10f, 0.20f, 0.15f, 2, 3, 5, 8, 0.6f, 0), Prop(SphereMesh, 0.70f, 0.72f, 0.75f, 1.5f, 3, 1, 2, 0.4f, 0.3f)};
	}
	if (Is("mountains"))
	{
		return {Prop(SphereMesh, 0.40f, 0.38f, 0.35f, 3, 7, 2, 5, 0.8f, 0.3f), Prop(ConeMesh, 0.10f, 0.20f, 0.12f, 2, 3, 4, 6, 0.2f, 0)};
	}
	if (Is("plains"))
	{
		return {Prop(SphereMesh, 0.25f, 0.40f, 0.15f, 1.5f, 2.5f, 1, 1.6f, 0.6f, 0.3f), Prop(ConeMesh, 0.14f, 0.30f, 0.10f, 2, 3, 3, 5, 0.4f, 0)};
	}
	if (Is("coast"))
	{
		return {Prop(CylinderMesh, 0.35f, 0.25f, 0.15f, 0.4f, 0.6f, 4, 6, 0.5f, 0), Prop(SphereMesh, 0.50f, 0.50f, 0.48f, 1.5f, 3, 1, 2, 0.5f, 0.3f)};
	}
	if (Is("volcanic"))
	{
		return {Prop(SphereMesh, 0.60f, 0.12f, 0.03f, 1.5f, 3, 1, 2, 0.3f, 0.3f), Prop(ConeMesh, 0.12f, 0.10f, 0.10f, 2, 4, 4, 9, 0.7f, 0)};
	}
	if (Is("ruins"))
	{
		return {Prop(CubeMesh, 0.45f, 0.44f, 0.40f, 2, 4, 1, 3, 0.6f, 0.1f), Prop(CylinderMesh, 0.50f, 0.49f, 0.45f, 0.8f, 1.2f, 4, 8, 0.4f, 0)};
	}
	if (Is("caverns"))
	{
		return {Prop(ConeMesh, 0.30f, 0.28f, 0.30f, 1.5f, 3, 4, 10, 0.7f, 0), Prop(SphereMesh, 0.30f, 0.50f, 0.80f, 1, 2, 1, 2, 0.3f, 0.3f)};
	}
	return {Prop(SphereMesh, 0.35f, 0.35f, 0.32f, 1.5f, 3, 1, 2, 1, 0.3f)};
}

void ARpgWorldBuilder::ScatterProps(const FRpgWorldLayout& Layout, const FRpgLayoutRegion& Region, FRandomStream& Stream)
{
	const TArray<FRpgPropKind> Kinds = PropsForBiome(Region.Biome);
	UStaticMesh* const Meshes[4] = {Cube, Sphere, Cylinder, Cone};
	// A number of tries, not of props: those that land near a road or town are dropped.
	const int32 Attempts = FindBiome(Region.Biome).PropCount;
	for (int32 Attempt = 0; Attempt < Attempts; ++Attempt)
	{
		// Six numbers are drawn per try, all before the road check, so a dropped try uses as many
		// as a kept one and doesn't shift the props that follow.
		const float X = static_cast<float>(static_cast<double>(Region.StartX) + static_cast<double>(Region.EndX - Region.StartX) * static_cast<double>(Stream.GetFraction()));
		// Keeps props within 6500 of the centre line, inside the boundary walls at 7300.
		const float Y = Stream.GetFraction() * 13000.0f - 6500.0f;
		float Pick = Stream.GetFraction();
		// Starting from the last kind covers a Pick that rounding leaves above the summed weights.
		// In a forest, 0.9 is not below 0.85, so 0.05 remains, which is below 0.15 and picks the
		// sphere.
		const FRpgPropKind* Kind = &Kinds.Last();
		for (const FRpgPropKind& Candidate : Kinds)
		{
			if (Pick < Candidate.Weight)
			{
				Kind = &Candidate;
				break;
			}
			Pick -= Candidate.Weight;
		}
		const float Size = static_cast<float>(static_cast<double>(Kind->MinSize) + static_cast<double>(Kind->MaxSize - Kind->MinSize) * static_cast<double>(Stream.GetFraction()));
		const float Height = static_cast<float>(static_cast<double>(Kind->MinHeight) + static_cast<double>(Kind->MaxHeight - Kind->MinHeight) * static_cast<double>(Stream.GetFraction()));
		const float Yaw = Stream.GetFraction() * 360.0f;
		if (Layout.IsNearRoadOrTown(X, Y))
		{
			continue;
		}
		// Buries part of the prop so its edge doesn't hang free on a slope: height 2 with sink 0.3
		// goes 60 units down.
		const float Z = Layout.HeightAt(X, Y) - Height * Kind->Sink * 100.0f;
		AddShape(Meshes[FMath::Clamp(Kind->Mesh, 0, 3)], Kind->Color, FVector(X, Y, Z), FVector(Size, Size, Height), Yaw, true);
	}
}

// Encloses the playable area with four box components, which block but are not drawn in the game.
// They reach 30000 units above and below zero, so height offers no way round them.
void ARpgWorldBuilder::BuildBoundary(const FRpgWorldLayout& Layout)
{
	const float E = Layout.EndX();
	auto AddBox = [this](const FVector& Center, const FVector& Extent) {
		UBoxComponent* Box = NewObject<UBoxComponent>(this);
		Box->SetMobility(EComponentMobility::Static);
		Box->SetupAttachment(GetRootComponent());
		Box->SetBoxExtent(Extent);
		Box->SetRelativeLocation(Center);
		SetWorldCollision(Box, true);
		Box->RegisterComponent();
	};
	// The middle between the inner faces of the end walls, -5200 and E - 800. For E = 20000 this
	// is 7000.
	const float MidX = (E - 800.0f) * 0.5f - 2600.0f;
	// Half that length plus 200, so the side walls reach the outer faces of the end walls and
	// leave no gap at the corners: for E = 20000 they run from -5400 to 19400.
	const float LongExtent = (E - 800.0f + 5200.0f) * 0.5f + 200.0f;
	AddBox(FVector(MidX, -7300.0f, 0.0f), FVector(LongExtent, 100.0f, 30000.0f));
	AddBox(FVector(MidX, 7300.0f, 0.0f), FVector(LongExtent, 100.0f, 30000.0f));
	AddBox(FVector(-5300.0f, 0.0f, 0.0f), FVector(100.0f, 7400.0f, 30000.0f));
	AddBox(FVector(E - 700.0f, 0.0f, 0.0f), FVector(100.0f, 7400.0f, 30000.0f));
}
