#pragma once

#include "CoreMinimal.h"
#include "RpgWorldLayout.h"

// A canonical text of a whole world layout, for fingerprints and for diffing two copies: every field in
// declaration order, floats and doubles as their exact bit patterns beside a readable value, names in
// lower case (names compare without case), texts quoted.
namespace RpgLayoutDump
{
FString LayoutText(const FRpgWorldLayout& Layout);

// MD5 of the terrain height on a fixed grid: the main strip every 250 units from 1000 before its west end
// to 1000 past its east end and from y -9000 to 9000, then each dungeon area and 1000 around it every 500.
FString HeightGridDigest(const FRpgWorldLayout& Layout);

// The layout text followed by the lines "layout-md5 <hex>" and "height-md5 <hex>".
FString FullReport(const FRpgWorldLayout& Layout);
}
