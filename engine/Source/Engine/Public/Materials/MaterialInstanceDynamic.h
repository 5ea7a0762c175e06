#pragma once

#include "Materials/MaterialInterface.h"
#include "UObject/WeakObjectPtr.h"

// A material with parameters set at run time. A texture given to it that belongs to nothing becomes
// the instance's and lives as long as it; a texture freed elsewhere reads as none.
class UMaterialInstanceDynamic : public UMaterialInterface
{
	GENERATED_BODY(UMaterialInstanceDynamic, UMaterialInterface)

public:
	// Null without a parent.
	static UMaterialInstanceDynamic* Create(UMaterialInterface* ParentMaterial, UObject* InOuter, FName Name = NAME_None);

	UMaterialInterface* Parent = nullptr;

	void SetVectorParameterValue(FName ParameterName, const FLinearColor& Value);
	void SetScalarParameterValue(FName ParameterName, float Value);
	void SetTextureParameterValue(FName ParameterName, UTexture* Value);
	bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;
	bool GetScalarParameterValue(FName ParameterName, float& OutValue) const override;
	bool GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const override;
	const UMaterial* GetMaterial() const override { return Parent ? Parent->GetMaterial() : nullptr; }

	const TMap<FName, FLinearColor>& GetVectorParameters() const { return VectorValues; }
	const TMap<FName, float>& GetScalarParameters() const { return ScalarValues; }

private:
	TMap<FName, FLinearColor> VectorValues;
	TMap<FName, float> ScalarValues;
	TMap<FName, TWeakObjectPtr<UTexture>> TextureValues;
};
