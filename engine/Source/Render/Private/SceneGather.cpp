/*
 * Flattens a world into the plain lists of FRenderFrameData. GatherWorld walks the live actors'
 * components, sends lights to GatherLight and drawable primitives to the static or procedural mesh
 * gatherer, and finishes with the debug drawing. The mesh gatherers resolve a material for each
 * draw through ResolveMaterial. All of them append to the Frame they are given and none clears it,
 * so the caller has to pass a fresh one for each frame.
 */
#include "SceneGather.h"

#include "Components/InstancedStaticMeshComponent.h"
#include "Components/LightComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/DebugDrawList.h"
#include "Engine/EngineAssets.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Materials/MaterialInterface.h"

int32 FRenderFrameData::CountMeshes(EMeshDrawKind Kind) const
{
	int32 Count = 0;
	for (const FMeshDraw& Draw : Meshes)
	{
		Count += Draw.Kind == Kind ? 1 : 0;
	}
	return Count;
}

// Counts placed copies, not draws: an instanced mesh with 10 kept and 3 culled instances adds 10.
int32 FRenderFrameData::CountDrawnTransforms() const
{
	int32 Count = 0;
	for (const FMeshDraw& Draw : Meshes)
	{
		Count += Draw.Transforms.Num();
	}
	return Count;
}

// Matches without regard to case. OutShape is left untouched when nothing matches, so callers must
// check the result.
bool BasicShapeFromName(const FString& Name, EBasicShape& OutShape)
{
	static const struct
	{
		const char* Name;
		EBasicShape Shape;
	} Shapes[] = {
		{"Cube", EBasicShape::Cube},
		{"Sphere", EBasicShape::Sphere},
		{"Cylinder", EBasicShape::Cylinder},
		{"Cone", EBasicShape::Cone},
		{"Plane", EBasicShape::Plane},
	};
	for (const auto& Entry : Shapes)
	{
		if (Name.Equals(Entry.Name, ESearchCase::IgnoreCase))
		{
			OutShape = Entry.Shape;
			return true;
		}
	}
	return false;
}

FRenderMaterial ResolveMaterial(const UMaterialInterface* Material)
{
	FRenderMaterial Out;
	if (!Material)
	{
		Material = FEngineAssets::GetBasicShapeMaterial();
	}
	// Recorded after the fallback, so Source names the material in effect, not the null that was
	// asked for.
	Out.Source = Material;
	if (!Material)
	{
		return Out;
	}
	Out.Shading = Material->GetShading();
	if (const UMaterial* Base = Material->GetMaterial())
	{
		Out.bTwoSided = Base->bTwoSided;
	}
	FLinearColor Color;
	// Each parameter lookup overwrites its field only on success; a material lacking the parameter
	// keeps the default from FRenderMaterial.
	if (Material->GetVectorParameterValue(FName("Color"), Color))
	{
		Out.Color = Color;
	}
	UTexture* Texture = nullptr;
	switch (Out.Shading)
	{
	case EMaterialShading::MaskedUnlit:
		if (Material->GetTextureParameterValue(FName("SlateUI"), Texture))
		{
			Out.Texture = Texture;
		}
		break;
	case EMaterialShading::Ground:
		if (Material->GetTextureParameterValue(FName("Ground"), Texture))
		{
			Out.Texture = Texture;
		}
		// Cleared so that the ground texture can't be carried into the second slot.
		Texture = nullptr;
		if (Material->GetTextureParameterValue(FName("Rock"), Texture))
		{
			Out.SecondTexture = Texture;
		}
		break;
	case EMaterialShading::LitOpaque:
		// Relies on the colour lookup above having run already. An alpha of 0.5 makes the material
		// translucent, 1.0 leaves it opaque; the other shading models don't look at alpha here.
		Out.bTranslucent = Out.Color.A < 1.0f;
		break;
	}
	float Value = 0.0f;
	// Zero, negative, infinite and NaN sizes are rejected and the default stays. The two mix
	// values below are clamped instead, so 1.5 becomes 1.
	if (Material->GetScalarParameterValue(FName("TileMetres"), Value) && std::isfinite(Value) && Value > 0.0f)
	{
		Out.TileMetres = Value;
	}
	if (Material->GetScalarParameterValue(FName("FarMix"), Value) && std::isfinite(Value))
	{
		Out.FarMix = FMath::Clamp(Value, 0.0f, 1.0f);
	}
	if (Material->GetScalarParameterValue(FName("Variety"), Value) && std::isfinite(Value))
	{
		Out.Variety = FMath::Clamp(Value, 0.0f, 1.0f);
	}
	return Out;
}

namespace
{
// Component must not be null; GatherWorld checks that before calling.
bool IsDrawable(const USceneComponent* Component)
{
	return Component->IsRegistered() && !Component->IsBeingDestroyed() && Component->ShouldRender();
}

void GatherStaticMesh(const UStaticMeshComponent* Component, const FMinimalViewInfo& View, FRenderFrameData& Frame)
{
	const UStaticMesh* Mesh = Component->GetStaticMesh();
	if (!Mesh)
	{
		return;
	}
	FMeshDraw Draw;
	Draw.Component = Component;
	Draw.MeshName = Mesh->GetName();
	FTransform Local;
	if (!BasicShapeFromName(Draw.MeshName, Draw.Shape))
	{
		// A mesh without geometry of its own shows its bounds.
		Draw.Shape = EBasicShape::Cube;
		Local.SetScale3D(Mesh->BoundsExtent / 50.0);
	}
	// Only slot 0 is read, so the whole mesh is drawn with one material.
	Draw.Material = ResolveMaterial(Component->GetMaterial(0));
	const FTransform& ComponentToWorld = Component->GetComponentTransform();
	if (const UInstancedStaticMeshComponent* Instanced = Cast<UInstancedStaticMeshComponent>(Component))
	{
		Draw.Kind = EMeshDrawKind::InstancedStaticMesh;
		const double CullDistance = static_cast<double>(Instanced->InstanceEndCullDistance);
		const double CullDistanceSquared = CullDistance * CullDistance;
		Draw.Transforms.Reserve(Instanced->PerInstanceSMData.Num());
		for (const FInstancedStaticMeshInstanceData& Instance : Instanced->PerInstanceSMData)
		{
			// Transforms apply from left to right: the shape's own scale first, then the
			// instance's placement in the component, then the component's in the world. Swapping
			// them would misplace instances of a rotated or scaled component.
			const FTransform World = Local * (Instance.Transform * ComponentToWorld);
			// A cull distance of 0 turns culling off. Distances are compared squared to avoid a
			// square root, and measured to the instance's origin, not its bounds: with a limit of
			// 1000, an instance 1001 away is dropped and one exactly 1000 away stays.
			if (CullDistance > 0.0 && FVector::DistSquared(World.GetLocation(), View.Location) > CullDistanceSquared)
			{
				++Draw.CulledInstances;
				continue;
			}
			Draw.Transforms.Add(World);
		}
		// A component with no instances adds no draw. One whose instances were all culled still
		// does, so that CulledInstances is reported; readers of Meshes must therefore accept an
		// empty Transforms.
		if (Draw.Transforms.Num() == 0 && Draw.CulledInstances == 0)
		{
			return;
		}
	}
	else
	{
		Draw.Kind = EMeshDrawKind::StaticMesh;
		Draw.Transforms.Add(Local * ComponentToWorld);
	}
	Frame.Meshes.Add(std::move(Draw));
}

void GatherProceduralMesh(const UProceduralMeshComponent* Component, FRenderFrameData& Frame)
{
	for (int32 SectionIndex = 0; SectionIndex < Component->GetNumSections(); ++SectionIndex)
	{
		const FProcMeshSection* Section = Component->GetProcMeshSection(SectionIndex);
		// Fewer than three indices can't form a triangle.
		if (!Section || !Section->bSectionVisible || Section->Triangles.Num() < 3 || Section->Vertices.Num() == 0)
		{
			continue;
		}
		FMeshDraw Draw;
		Draw.Kind = EMeshDrawKind::ProceduralSection;
		Draw.Component = Component;
		// The section index doubles as the material slot. Skipped sections don't shift it: if
		// section 0 is hidden, section 1 still reports index 1.
		Draw.ElementIndex = SectionIndex;
		Draw.Section = Section;
		Draw.NumTriangles = Section->NumTriangles();
		Draw.Material = ResolveMaterial(Component->GetMaterial(SectionIndex));
		Draw.Transforms.Add(Component->GetComponentTransform());
		Frame.Meshes.Add(std::move(Draw));
	}
}

// Appends directional and point lights, but keeps a single sky. A light of another class adds
// nothing.
void GatherLight(const ULightComponentBase* Light, FRenderFrameData& Frame)
{
	if (const USkyLightComponent* Sky = Cast<USkyLightComponent>(Light))
	{
		// The first sky light is the sky.
		if (!Frame.bHasSkyLight)
		{
			Frame.bHasSkyLight = true;
			Frame.SkyColor = Sky->LightColor;
			Frame.SkyLowerColor = Sky->LowerHemisphereColor;
			Frame.SkyIntensity = Sky->Intensity;
		}
	}
	else if (const UDirectionalLightComponent* Sun = Cast<UDirectionalLightComponent>(Light))
	{
		FRenderDirectionalLight& Out = Frame.DirectionalLights.AddDefaulted_GetRef();
		Out.Direction = Sun->GetForwardVector();
		Out.Color = Sun->LightColor;
		Out.Intensity = Sun->Intensity;
	}
	else if (const UPointLightComponent* Point = Cast<UPointLightComponent>(Light))
	{
		FRenderPointLight& Out = Frame.PointLights.AddDefaulted_GetRef();
		Out.Location = Point->GetComponentLocation();
		Out.Color = Point->LightColor;
		// Candelas; the other units convert as a point light's do.
		switch (Point->IntensityUnits)
		{
		case ELightUnits::Candelas:
			Out.Intensity = Point->Intensity;
			break;
		case ELightUnits::Lumens:
			// A point light spreads its lumens over the full sphere of 4 * pi steradians, so 1257
			// lumens come to about 100 candelas.
			Out.Intensity = Point->Intensity / (4.0f * static_cast<float>(UE_PI));
			break;
		case ELightUnits::Unitless:
			// 5000 unitless becomes 8 candelas.
			Out.Intensity = Point->Intensity / 625.0f;
			break;
		}
		Out.AttenuationRadius = Point->AttenuationRadius;
	}
}

void GatherDebugDrawing(const FDebugDrawList& List, FRenderFrameData& Frame)
{
	for (const FDebugDrawItem& Item : List.GetItems())
	{
		if (Item.Kind == EDebugDrawKind::String)
		{
			FRenderDebugString& Out = Frame.DebugStrings.AddDefaulted_GetRef();
			Out.Location = Item.Location;
			Out.Text = Item.Text;
			Out.Color = Item.Color;
			Out.FontScale = Item.FontScale;
			Out.bDrawShadow = Item.bDrawShadow;
			continue;
		}
		// Points are taken in pairs, each pair a separate line, not a connected strip. An odd last
		// point is ignored: five points give two lines.
		for (int32 i = 0; i + 1 < Item.Segments.Num(); i += 2)
		{
			FRenderDebugLine& Line = Frame.DebugLines.AddDefaulted_GetRef();
			Line.Start = Item.Segments[i];
			Line.End = Item.Segments[i + 1];
			Line.Color = Item.Color;
			Line.Thickness = Item.Thickness;
		}
	}
}
} // namespace

void GatherWorld(const UWorld* World, const FMinimalViewInfo& View, FRenderFrameData& Frame)
{
	// Stored before the world check, so a frame without a world still has its camera.
	Frame.View = View;
	if (!World)
	{
		return;
	}
	Frame.bHasWorld = true;
	for (const AActor* Actor : World->GetActorListInternal())
	{
		if (!Actor || !IsValid(Actor) || Actor->IsActorBeingDestroyed())
		{
			continue;
		}
		for (const UActorComponent* Component : Actor->GetComponents())
		{
			// Lights are handled before the primitive cast, which would discard them, and are
			// tested with IsVisible instead of ShouldRender.
			if (const ULightComponentBase* Light = Cast<ULightComponentBase>(Component))
			{
				if (Light->IsRegistered() && !Light->IsBeingDestroyed() && Light->IsVisible())
				{
					GatherLight(Light, Frame);
				}
				continue;
			}
			const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
			if (!Primitive || !IsDrawable(Primitive))
			{
				continue;
			}
			// Instanced meshes also pass this cast and are told apart in GatherStaticMesh. A
			// primitive that is neither static nor procedural is left out of the frame.
			if (const UStaticMeshComponent* Mesh = Cast<UStaticMeshComponent>(Primitive))
			{
				GatherStaticMesh(Mesh, View, Frame);
			}
			else if (const UProceduralMeshComponent* Procedural = Cast<UProceduralMeshComponent>(Primitive))
			{
				GatherProceduralMesh(Procedural, Frame);
			}
		}
	}
	GatherDebugDrawing(World->GetDebugDrawList(), Frame);
}
