#pragma once

#include "Camera/PlayerCameraManager.h"
#include "CoreMinimal.h"
#include "Engine/Canvas.h"
#include "Materials/MaterialInterface.h"

class UPrimitiveComponent;
class UTexture;
struct FProcMeshSection;

enum class EBasicShape : uint8
{
	Cube,
	Sphere,
	Cylinder,
	Cone,
	Plane,
};

enum class EMeshDrawKind : uint8
{
	StaticMesh,
	InstancedStaticMesh,
	ProceduralSection,
};

// What one element is drawn with, read from its material and the material's parents.
struct FRenderMaterial
{
	const UMaterialInterface* Source = nullptr;
	EMaterialShading Shading = EMaterialShading::LitOpaque;
	bool bTwoSided = false;
	// A lit material whose "Color" has alpha below 1 is blended over what is behind it.
	bool bTranslucent = false;
	// "Color", white when the material has none.
	FLinearColor Color = FLinearColor::White;
	// "SlateUI" for the masked material; "Ground" for the ground material.
	UTexture* Texture = nullptr;
	// "Rock" for the ground material.
	UTexture* SecondTexture = nullptr;
	float TileMetres = 4.0f;
	float FarMix = 0.5f;
	float Variety = 0.5f;
};

// One draw call's worth of the world: a mesh (or one procedural section) at one or more transforms.
struct FMeshDraw
{
	EMeshDrawKind Kind = EMeshDrawKind::StaticMesh;
	const UPrimitiveComponent* Component = nullptr;
	// The basic shape drawn for a static mesh (meshes the engine does not know draw as their bounds box).
	EBasicShape Shape = EBasicShape::Cube;
	FString MeshName;
	// Element index for meshes, section index for procedural sections.
	int32 ElementIndex = 0;
	// World transforms: one for a mesh or section, the drawn instances of an instanced mesh.
	TArray<FTransform> Transforms;
	// Instances left out by the cull distance.
	int32 CulledInstances = 0;
	FRenderMaterial Material;
	// The section's data; valid only until the world changes it.
	const FProcMeshSection* Section = nullptr;
	int32 NumTriangles = 0;
};

struct FRenderDirectionalLight
{
	// The way the light travels (the light component's forward vector).
	FVector Direction = FVector(0.0, 0.0, -1.0);
	FLinearColor Color = FLinearColor::White;
	float Intensity = 1.0f;
};

struct FRenderPointLight
{
	FVector Location;
	FLinearColor Color = FLinearColor::White;
	float Intensity = 1.0f;
	float AttenuationRadius = 1000.0f;
};

struct FRenderDebugLine
{
	FVector Start;
	FVector End;
	FColor Color = FColor::White;
	float Thickness = 0.0f;
};

struct FRenderDebugString
{
	FVector Location;
	FString Text;
	FColor Color = FColor::White;
	float FontScale = 1.0f;
	bool bDrawShadow = false;
};

// Everything one frame was asked to draw. The null renderer only keeps it; the OpenGL renderer draws it.
struct FRenderFrameData
{
	uint64 FrameNumber = 0;
	int32 Width = 0;
	int32 Height = 0;
	bool bHasWorld = false;
	FMinimalViewInfo View;
	TArray<FMeshDraw> Meshes;
	TArray<FRenderDirectionalLight> DirectionalLights;
	bool bHasSkyLight = false;
	FLinearColor SkyColor = FLinearColor(0.55f, 0.65f, 0.8f);
	FLinearColor SkyLowerColor = FLinearColor(0.1f, 0.09f, 0.08f);
	float SkyIntensity = 1.0f;
	TArray<FRenderPointLight> PointLights;
	TArray<FRenderDebugLine> DebugLines;
	TArray<FRenderDebugString> DebugStrings;
	bool bHasCanvas = false;
	float CanvasClipX = 0.0f;
	float CanvasClipY = 0.0f;
	TArray<FCanvasItem> CanvasItems;

	int32 CountMeshes(EMeshDrawKind Kind) const;
	// Instances (or single meshes and sections) that are drawn.
	int32 CountDrawnTransforms() const;
};
