/*
 * Looks up material parameters by name and creates textures at run time. A dynamic instance tries
 * its own overrides first and then asks its Parent, which may be another instance; a UMaterial
 * answers from its defaults, and the base class finds nothing. The getters here write OutValue
 * only when they return true, so a caller can preset a fallback. CreateTransient returns a texture
 * with a single mip, sized and ready for pixels.
 */
#include "Engine/Texture2D.h"
#include "Materials/MaterialInstanceDynamic.h"
#include "Materials/MaterialInterface.h"

bool UMaterialInterface::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	return false;
}

bool UMaterialInterface::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
	return false;
}

bool UMaterialInterface::GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const
{
	return false;
}

EMaterialShading UMaterialInterface::GetShading() const
{
	const UMaterial* Material = GetMaterial();
	// With no underlying material to ask, the surface is treated as lit and opaque.
	return Material ? Material->Shading : EMaterialShading::LitOpaque;
}

bool UMaterial::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	if (const FLinearColor* Found = VectorDefaults.Find(ParameterName))
	{
		OutValue = *Found;
		return true;
	}
	return false;
}

bool UMaterial::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
	if (const float* Found = ScalarDefaults.Find(ParameterName))
	{
		OutValue = *Found;
		return true;
	}
	return false;
}

bool UMaterial::GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const
{
	// An entry that holds a null texture still counts as found, so a true result doesn't promise a
	// usable pointer.
	if (UTexture* const* Found = TextureDefaults.Find(ParameterName))
	{
		OutValue = *Found;
		return true;
	}
	return false;
}

// Gives null for a null parent. A new instance has no overrides, so its parameters read as the
// parent's until a setter is called.
UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* ParentMaterial, UObject* InOuter, FName Name)
{
	if (!ParentMaterial)
	{
		return nullptr;
	}
	UMaterialInstanceDynamic* Instance = NewObject<UMaterialInstanceDynamic>(InOuter, UMaterialInstanceDynamic::StaticClass(), Name);
	Instance->Parent = ParentMaterial;
	return Instance;
}

void UMaterialInstanceDynamic::SetVectorParameterValue(FName ParameterName, const FLinearColor& Value)
{
	// Setting a name again replaces its earlier value. The parent is untouched, so other instances
	// that share it don't change.
	VectorValues.Add(ParameterName, Value);
}

void UMaterialInstanceDynamic::SetScalarParameterValue(FName ParameterName, float Value)
{
	ScalarValues.Add(ParameterName, Value);
}

void UMaterialInstanceDynamic::SetTextureParameterValue(FName ParameterName, UTexture* Value)
{
	// TextureValues holds only a weak pointer, which doesn't keep the texture alive. A texture
	// with no outer, such as one from CreateTransient, is therefore placed under this instance;
	// one that already has an outer keeps it.
	if (Value && !Value->GetOuter())
	{
		Value->SetOuter(this);
	}
	TextureValues.Add(ParameterName, TWeakObjectPtr<UTexture>(Value));
}

bool UMaterialInstanceDynamic::GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const
{
	if (const FLinearColor* Found = VectorValues.Find(ParameterName))
	{
		OutValue = *Found;
		return true;
	}
	return Parent && Parent->GetVectorParameterValue(ParameterName, OutValue);
}

bool UMaterialInstanceDynamic::GetScalarParameterValue(FName ParameterName, float& OutValue) const
{
	if (const float* Found = ScalarValues.Find(ParameterName))
	{
		OutValue = *Found;
		return true;
	}
	return Parent && Parent->GetScalarParameterValue(ParameterName, OutValue);
}

bool UMaterialInstanceDynamic::GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const
{
	if (const TWeakObjectPtr<UTexture>* Found = TextureValues.Find(ParameterName))
	{
		// If the texture is gone this gives null and still returns true: the override hides the
		// parent's value even then.
		OutValue = Found->Get();
		return true;
	}
	return Parent && Parent->GetTextureParameterValue(ParameterName, OutValue);
}

UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat, FName InName)
{
	// Each side must be 1 to 4096 pixels, and only the two formats with four 8-bit channels are
	// accepted, which the size computed below relies on.
	if (InSizeX < 1 || InSizeY < 1 || InSizeX > 4096 || InSizeY > 4096 || (InFormat != PF_B8G8R8A8 && InFormat != PF_R8G8B8A8))
	{
		UE_LOG(LogTemp, Warning, "CreateTransient refused a %dx%d texture", InSizeX, InSizeY);
		return nullptr;
	}
	// The texture starts with no outer, so its lifetime is up to the caller until it is given one.
	UTexture2D* Texture = NewObject<UTexture2D>(nullptr, UTexture2D::StaticClass(), InName);
	Texture->PlatformData = std::make_unique<FTexturePlatformData>();
	Texture->PlatformData->SizeX = InSizeX;
	Texture->PlatformData->SizeY = InSizeY;
	Texture->PlatformData->PixelFormat = InFormat;
	FTexture2DMipMap& Mip = Texture->PlatformData->Mips.AddDefaulted_GetRef();
	Mip.SizeX = InSizeX;
	Mip.SizeY = InSizeY;
	// Four bytes per pixel: 256 by 128 takes 131072 bytes. The largest size allowed, 4096 by 4096,
	// takes 67108864, which still fits an int32; raising the limit means checking this product
	// again.
	Mip.Data.SetNum(InSizeX * InSizeY * 4);
	return Texture;
}

std::shared_ptr<UTexture2D> UTexture2D::CreateTransientShared(int32 InSizeX, int32 InSizeY, EPixelFormat InFormat, FName InName)
{
	// The shared pointer owns the texture and deletes it with its last copy. A refused size or
	// format gives a null pointer.
	return std::shared_ptr<UTexture2D>(CreateTransient(InSizeX, InSizeY, InFormat, InName));
}
