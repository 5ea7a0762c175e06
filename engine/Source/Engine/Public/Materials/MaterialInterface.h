#pragma once

#include "UObject/Object.h"

class UTexture;

enum class EMaterialShading : uint8
{
	// Lit, opaque, one colour (the "Color" vector parameter).
	LitOpaque,
	// Alpha cut-out, one-sided, unlit, showing the "SlateUI" texture.
	MaskedUnlit,
	// The built ground material: world-space tiling of its textures.
	Ground,
};

// Something a primitive's element is drawn with. Parameters have defaults on the material and
// overrides on instances; a lookup walks up the parents.
class UMaterialInterface : public UObject
{
	GENERATED_BODY(UMaterialInterface, UObject)

public:
	virtual bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const;
	virtual bool GetScalarParameterValue(FName ParameterName, float& OutValue) const;
	virtual bool GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const;
	virtual const class UMaterial* GetMaterial() const { return nullptr; }
	EMaterialShading GetShading() const;
};

// An engine material: shading and parameter defaults.
class UMaterial : public UMaterialInterface
{
	GENERATED_BODY(UMaterial, UMaterialInterface)

public:
	EMaterialShading Shading = EMaterialShading::LitOpaque;
	bool bTwoSided = false;
	TMap<FName, FLinearColor> VectorDefaults;
	TMap<FName, float> ScalarDefaults;
	TMap<FName, UTexture*> TextureDefaults;

	bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;
	bool GetScalarParameterValue(FName ParameterName, float& OutValue) const override;
	bool GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const override;
	const UMaterial* GetMaterial() const override { return this; }
};
