#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Math/RandomStream.h"
#include "RpgWorldLayout.h"

class UInstancedStaticMeshComponent;
class UMaterialInterface;
class UProceduralMeshComponent;
class UStaticMesh;
class UTexture2D;

// One kind of prop a biome scatters over its regions.
struct FRpgPropKind
{
	// 0 cube, 1 sphere, 2 cylinder, 3 cone.
	int32 Mesh = 0;
	FLinearColor Color = FLinearColor::White;
	float MinSize = 1.0f;
	float MaxSize = 1.0f;
	float MinHeight = 1.0f;
	float MaxHeight = 1.0f;
	float Weight = 1.0f;
	// The part of its height sunk into the ground.
	float Sink = 0.0f;
};

// Turns a world layout into the geometry every copy builds for itself: a ground mesh per region,
// textured quads for dungeon floors, the basic shapes gathered into one instanced component per shape,
// colour and collision, a few lights and four invisible walls. Nothing of it is replicated.
UCLASS(config = Engine)
class ARpgWorldBuilder : public AActor
{
	GENERATED_BODY(ARpgWorldBuilder, AActor)

public:
	ARpgWorldBuilder();

	UPROPERTY(Transient)
	UStaticMesh* Cube = nullptr;
	UPROPERTY(Transient)
	UStaticMesh* Sphere = nullptr;
	UPROPERTY(Transient)
	UStaticMesh* Cylinder = nullptr;
	UPROPERTY(Transient)
	UStaticMesh* Cone = nullptr;
	UPROPERTY(Transient)
	UMaterialInterface* ShapeMaterial = nullptr;
	UPROPERTY(Transient)
	TMap<FString, UInstancedStaticMeshComponent*> Shapes;
	// The ground textures and materials of this world; the builder owns them.
	UPROPERTY(Transient)
	TArray<UObject*> GroundLooks;

	// Builds the whole world once.
	void Build(const FRpgWorldLayout& Layout);

	UInstancedStaticMeshComponent* GetShapeComponent(UStaticMesh* Mesh, const FLinearColor& Color, bool bCollide);
	void AddShape(UStaticMesh* Mesh, const FLinearColor& Color, const FVector& Location, const FVector& Scale, float Yaw, bool bCollide);
	void AddWall(const FVector2D& A, const FVector2D& B, float Z, float Height, const FLinearColor& Color);
	// A wall, or one with a doorway 2 x HalfGap wide and 330 high in its middle.
	void AddWallWithDoor(const FVector2D& A, const FVector2D& B, bool bDoor, float Z, float Height, const FLinearColor& Color, float HalfGap);
	// Texture is one the game made (it is kept alive with this world) or none.
	void AddQuad(const FBox2D& Rect, float Z, UTexture2D* Texture, const FLinearColor& Color, bool bRock);
	void AddLamp(const FVector& Point);
	void AddGate(const FVector& Point, const FVector2D& Direction);

	void BuildRegionGround(const FRpgWorldLayout& Layout, const FRpgLayoutRegion& Region);
	void ScatterProps(const FRpgWorldLayout& Layout, const FRpgLayoutRegion& Region, FRandomStream& Stream);
	static TArray<FRpgPropKind> PropsForBiome(FName Biome);
	void BuildBoundary(const FRpgWorldLayout& Layout);

	void BuildTown(const FRpgWorldLayout& Layout, const FRpgLayoutTown& Town);
	void BuildRegionMarkers(const FRpgWorldLayout& Layout);
	void BuildLandmark(const FRpgWorldLayout& Layout, const FRpgLayoutLandmark& Landmark);
	void BuildDungeonEntrance(const FRpgWorldLayout& Layout, const FRpgLayoutSite& Site);
	void BuildDungeonRooms(const FRpgWorldLayout& Layout, const FRpgLayoutSite& Site, FRandomStream& Stream);

	// The key of the instanced component of one shape, colour and collision setting.
	static FString ShapeKey(const UStaticMesh* Mesh, const FLinearColor& Color, bool bCollide);

private:
	UProceduralMeshComponent* NewGroundComponent();
	// Keeps a texture alive with this world and, when made, its ground material; the plain colour
	// material otherwise.
	UMaterialInterface* GroundLook(UTexture2D* Texture, bool bMadeTexture, bool bRock, float TileMetres, const FLinearColor& Color);
	UMaterialInterface* PlainMaterial(const FLinearColor& Color);
	UTexture2D* FindGroundPicture(FName RegionId);
	void AddPointLight(const FVector& Location, float Intensity, float Radius, const FLinearColor& Color);

};
