/*
 * Supplies mesh-based components with their materials, physics shapes and per-instance or
 * per-section data. Component data is the master copy: edits go there first and are mirrored to
 * the physics body only while one exists, and OnBodyCreated replays everything into a new body.
 * That lets instances and sections be filled in before registration and survive a body being
 * recreated. Instances and sections are addressed in the body by the same index as in the
 * component's array.
 */
#include "Components/InstancedStaticMeshComponent.h"
#include "Components/ProceduralMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMesh.h"

#include <atomic>

DEFINE_LOG_CATEGORY_STATIC(LogMeshComponent, Log, All);

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	if (NewMesh == StaticMesh)
	{
		return false;
	}
	StaticMesh = NewMesh;
	// The body's shape is derived from the mesh, so the old body can't be kept. With a null mesh,
	// this class's GetBodyShape returns false and no new body is made.
	RecreatePhysicsState();
	return true;
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const
{
	// An override set on the component wins; an empty or missing override slot falls through to
	// the mesh's own material.
	if (UMaterialInterface* Override = Super::GetMaterial(ElementIndex))
	{
		return Override;
	}
	return StaticMesh ? StaticMesh->GetMaterial(ElementIndex) : nullptr;
}

int32 UStaticMeshComponent::GetNumMaterials() const
{
	// Overrides may outnumber sections or fall short of them: one override on a mesh with three
	// sections gives 3, while an override in slot 4 gives 5.
	return FMath::Max(Materials.Num(), StaticMesh ? StaticMesh->GetNumSections() : 0);
}

bool UStaticMeshComponent::GetBodyShape(FBodyShape& OutShape) const
{
	if (!StaticMesh)
	{
		return false;
	}
	if (!FBodyShape::MakeBasicShape(StaticMesh->GetName(), OutShape))
	{
		// When MakeBasicShape doesn't accept the mesh's name, the collision shape is a box built
		// from the mesh's bounds.
		OutShape = FBodyShape::MakeBox(StaticMesh->BoundsExtent);
	}
	return true;
}

int32 UInstancedStaticMeshComponent::AddInstance(const FTransform& InstanceTransform, bool bWorldSpace)
{
	if (InstanceTransform.ContainsNaN())
	{
		UE_LOG(LogMeshComponent, Warning, "%s refused a non-finite instance transform", *GetName());
		return INDEX_NONE;
	}
	FInstancedStaticMeshInstanceData Data;
	// Instances are stored relative to the component, so they follow it when it moves. A
	// world-space input is converted with the component's current transform.
	Data.Transform = bWorldSpace ? InstanceTransform.GetRelativeTransform(ComponentToWorld) : InstanceTransform;
	const int32 Index = PerInstanceSMData.Add(Data);
	// Added to the array and the body in the same order, because UpdateInstanceTransform later
	// uses one index for both.
	if (HasBody())
	{
		BodyScene->AddBodyInstance(BodyId, Data.Transform);
	}
	return Index;
}

// Refused transforms take no slot and return no index, so results needn't line up with the input:
// three transforms with a non-finite second one yield two indices. The result is empty when
// bShouldReturnIndices is false.
TArray<int32> UInstancedStaticMeshComponent::AddInstances(const TArray<FTransform>& InstanceTransforms, bool bShouldReturnIndices, bool bWorldSpace)
{
	TArray<int32> Indices;
	for (const FTransform& Transform : InstanceTransforms)
	{
		const int32 Index = AddInstance(Transform, bWorldSpace);
		if (bShouldReturnIndices && Index != INDEX_NONE)
		{
			Indices.Add(Index);
		}
	}
	return Indices;
}

bool UInstancedStaticMeshComponent::UpdateInstanceTransform(int32 InstanceIndex, const FTransform& NewInstanceTransform, bool bWorldSpace, bool bMarkRenderStateDirty, bool bTeleport)
{
	if (!PerInstanceSMData.IsValidIndex(InstanceIndex) || NewInstanceTransform.ContainsNaN())
	{
		return false;
	}
	// A reference into the array, so the assignment below changes the stored instance, and the
	// body then receives the converted, component-relative value.
	FTransform& Stored = PerInstanceSMData[InstanceIndex].Transform;
	Stored = bWorldSpace ? NewInstanceTransform.GetRelativeTransform(ComponentToWorld) : NewInstanceTransform;
	if (HasBody())
	{
		BodyScene->UpdateBodyInstance(BodyId, InstanceIndex, Stored);
	}
	return true;
}

bool UInstancedStaticMeshComponent::GetInstanceTransform(int32 InstanceIndex, FTransform& OutInstanceTransform, bool bWorldSpace) const
{
	if (!PerInstanceSMData.IsValidIndex(InstanceIndex))
	{
		return false;
	}
	OutInstanceTransform = bWorldSpace ? PerInstanceSMData[InstanceIndex].Transform * ComponentToWorld : PerInstanceSMData[InstanceIndex].Transform;
	return true;
}

void UInstancedStaticMeshComponent::ClearInstances()
{
	PerInstanceSMData.Empty();
	if (HasBody())
	{
		BodyScene->ClearBodyInstances(BodyId);
	}
}

void UInstancedStaticMeshComponent::SetCullDistances(int32 StartCullDistance, int32 EndCullDistance)
{
	InstanceStartCullDistance = StartCullDistance;
	InstanceEndCullDistance = EndCullDistance;
}

// A new body starts without instances; replaying them in array order keeps body indices equal to
// array indices.
void UInstancedStaticMeshComponent::OnBodyCreated()
{
	for (const FInstancedStaticMeshInstanceData& Data : PerInstanceSMData)
	{
		BodyScene->AddBodyInstance(BodyId, Data.Transform);
	}
}

// Instanced meshes move without sweeping: the whole delta is allowed and no hit is reported.
// OutHit is left as the caller prepared it.
bool UInstancedStaticMeshComponent::SweepMove(const FVector& Start, const FVector& Delta, const FQuat& Rotation, FVector& OutAllowedDelta, FHitResult* OutHit)
{
	OutAllowedDelta = Delta;
	return false;
}

UProceduralMeshComponent::UProceduralMeshComponent()
{
	SetCollisionProfileName(UCollisionProfile::BlockAllDynamic_ProfileName);
}

void FProcMeshSection::Reset()
{
	// Shared by all sections, so every reset yields a number no other reset has had, which lets a
	// holder of an old revision notice the change. It is atomic so that resets on different
	// threads still get distinct values. The number is assigned last because the reset of the
	// whole struct would overwrite it.
	static std::atomic<uint64> LastRevision{0};
	*this = FProcMeshSection();
	Revision = ++LastRevision;
}

void UProceduralMeshComponent::CreateMeshSection(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles, const TArray<FVector>& Normals, const TArray<FVector2D>& UV0, const TArray<FColor>& VertexColors, const TArray<FProcMeshTangent>& Tangents, bool bCreateCollision)
{
	TArray<FLinearColor> Linear;
	Linear.Reserve(VertexColors.Num());
	for (const FColor& C : VertexColors)
	{
		Linear.Add(FLinearColor(C));
	}
	// The colours are already converted to linear by the loop above, hence the false for sRGB
	// conversion.
	CreateMeshSection_LinearColor(SectionIndex, Vertices, Triangles, Normals, UV0, Linear, Tangents, bCreateCollision, false);
}

void UProceduralMeshComponent::CreateMeshSection_LinearColor(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles, const TArray<FVector>& Normals, const TArray<FVector2D>& UV0, const TArray<FLinearColor>& VertexColors, const TArray<FProcMeshTangent>& Tangents, bool bCreateCollision, bool bSRGBConversion)
{
	// Index 1024 is still accepted, which bounds the array at 1025 sections however large the
	// index passed in.
	if (SectionIndex < 0 || SectionIndex > 1024)
	{
		UE_LOG(LogMeshComponent, Warning, "%s: section index %d is out of range", *GetName(), SectionIndex);
		return;
	}
	if (SectionIndex >= Sections.Num())
	{
		Sections.SetNum(SectionIndex + 1);
	}
	// Taken only after the array has grown, since growing may move the elements and leave an
	// earlier reference dangling.
	FProcMeshSection& Section = Sections[SectionIndex];
	// The old section is dropped before the new data is checked, so refused input leaves an empty
	// section rather than the previous mesh.
	Section.Reset();
	// Triangles come as index triples, and each index must name an existing vertex: with 4
	// vertices, only 0 to 3 pass. Empty arrays pass too and give an empty section.
	bool bValid = Triangles.Num() % 3 == 0;
	for (int32 Index : Triangles)
	{
		bValid = bValid && Index >= 0 && Index < Vertices.Num();
	}
	for (const FVector& V : Vertices)
	{
		bValid = bValid && !V.ContainsNaN();
	}
	if (!bValid)
	{
		UE_LOG(LogMeshComponent, Warning, "%s: mesh section %d refused (a triangle index outside its %d vertices, or a non-finite vertex)", *GetName(), SectionIndex, Vertices.Num());
		// The section is empty by now, so this removes the collision of the mesh that was there
		// before.
		UpdateSectionCollision(SectionIndex);
		return;
	}
	Section.Vertices = Vertices;
	Section.Triangles = Triangles;
	Section.Normals = Normals;
	Section.UV0 = UV0;
	Section.VertexColors = VertexColors;
	Section.Tangents = Tangents;
	Section.bEnableCollision = bCreateCollision;
	// Reset left a default box, so the bounds grow from this section's vertices alone.
	for (const FVector& V : Vertices)
	{
		Section.LocalBox += V;
	}
	UpdateSectionCollision(SectionIndex);
}

void UProceduralMeshComponent::ClearMeshSection(int32 SectionIndex)
{
	if (Sections.IsValidIndex(SectionIndex))
	{
		Sections[SectionIndex].Reset();
		UpdateSectionCollision(SectionIndex);
	}
}

void UProceduralMeshComponent::ClearAllMeshSections()
{
	for (int32 i = 0; i < Sections.Num(); ++i)
	{
		// Cleared one at a time before the array is emptied, because each call also removes that
		// section's collision from the body.
		ClearMeshSection(i);
	}
	Sections.Empty();
}

void UProceduralMeshComponent::SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility)
{
	if (Sections.IsValidIndex(SectionIndex))
	{
		Sections[SectionIndex].bSectionVisible = bNewVisibility;
	}
}

bool UProceduralMeshComponent::IsMeshSectionVisible(int32 SectionIndex) const
{
	return Sections.IsValidIndex(SectionIndex) && Sections[SectionIndex].bSectionVisible;
}

const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32 SectionIndex) const
{
	return Sections.IsValidIndex(SectionIndex) ? &Sections[SectionIndex] : nullptr;
}

// Always succeeds, even with no sections, so the body exists from registration on. The shape
// carries no geometry; UpdateSectionCollision feeds that in section by section.
bool UProceduralMeshComponent::GetBodyShape(FBodyShape& OutShape) const
{
	OutShape = FBodyShape::MakeTriangleMesh();
	return true;
}

void UProceduralMeshComponent::OnBodyCreated()
{
	for (int32 i = 0; i < Sections.Num(); ++i)
	{
		UpdateSectionCollision(i);
	}
}

// Makes the body match the stored section, and may be called after any change. A section that is
// missing, empty or has collision off is cleared from the body. Without a body it does nothing, as
// OnBodyCreated will replay all sections.
void UProceduralMeshComponent::UpdateSectionCollision(int32 SectionIndex)
{
	if (!HasBody())
	{
		return;
	}
	const FProcMeshSection* Section = GetProcMeshSection(SectionIndex);
	if (Section && Section->bEnableCollision && !Section->Triangles.IsEmpty())
	{
		BodyScene->SetBodyMeshSection(BodyId, SectionIndex, Section->Vertices, Section->Triangles);
	}
	else
	{
		BodyScene->ClearBodyMeshSection(BodyId, SectionIndex);
	}
}

// As with instanced meshes, the move is neither swept nor shortened.
bool UProceduralMeshComponent::SweepMove(const FVector& Start, const FVector& Delta, const FQuat& Rotation, FVector& OutAllowedDelta, FHitResult* OutHit)
{
	OutAllowedDelta = Delta;
	return false;
}
