#pragma once

#include "Components/PrimitiveComponent.h"

struct FProcMeshTangent
{
	FVector TangentX = FVector(1.0, 0.0, 0.0);
	bool bFlipTangentY = false;
	FProcMeshTangent() = default;
	FProcMeshTangent(const FVector& InTangentX, bool bInFlipTangentY) : TangentX(InTangentX), bFlipTangentY(bInFlipTangentY) {}
};

struct FProcMeshSection
{
	TArray<FVector> Vertices;
	TArray<int32> Triangles;
	TArray<FVector> Normals;
	TArray<FVector2D> UV0;
	TArray<FLinearColor> VertexColors;
	TArray<FProcMeshTangent> Tangents;
	bool bEnableCollision = false;
	bool bSectionVisible = true;
	FBox LocalBox;
	// A new number each time the section is set or cleared, so that a renderer uploads it only then.
	uint64 Revision = 0;

	void Reset();
	int32 NumTriangles() const { return Triangles.Num() / 3; }
};

// Triangle sections made at run time, each with its own material slot and optional collision.
class UProceduralMeshComponent : public UPrimitiveComponent
{
	GENERATED_BODY(UProceduralMeshComponent, UPrimitiveComponent)

public:
	UProceduralMeshComponent();

	bool bUseAsyncCooking = false;

	// Replaces the section; its material stays. A triangle index outside the vertices, or a
	// non-finite vertex, refuses the section with a warning and leaves it empty.
	void CreateMeshSection(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles, const TArray<FVector>& Normals, const TArray<FVector2D>& UV0, const TArray<FColor>& VertexColors, const TArray<FProcMeshTangent>& Tangents, bool bCreateCollision);
	void CreateMeshSection_LinearColor(int32 SectionIndex, const TArray<FVector>& Vertices, const TArray<int32>& Triangles, const TArray<FVector>& Normals, const TArray<FVector2D>& UV0, const TArray<FLinearColor>& VertexColors, const TArray<FProcMeshTangent>& Tangents, bool bCreateCollision, bool bSRGBConversion = false);
	void ClearMeshSection(int32 SectionIndex);
	void ClearAllMeshSections();
	void SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility);
	bool IsMeshSectionVisible(int32 SectionIndex) const;
	int32 GetNumSections() const { return Sections.Num(); }
	const FProcMeshSection* GetProcMeshSection(int32 SectionIndex) const;
	int32 GetNumMaterials() const override { return FMath::Max(Sections.Num(), Materials.Num()); }

protected:
	bool GetBodyShape(FBodyShape& OutShape) const override;
	void OnBodyCreated() override;
	bool SweepMove(const FVector& Start, const FVector& Delta, const FQuat& Rotation, FVector& OutAllowedDelta, FHitResult* OutHit) override;

private:
	void UpdateSectionCollision(int32 SectionIndex);
	TArray<FProcMeshSection> Sections;
};
