/*
 * Computes MD5 digests through an OpenSSL context that each FMD5 object creates and frees. Bytes
 * go in through any number of Update calls, Final writes 16 bytes, and DigestToHex turns them into
 * 32 lowercase digits. The static Hash functions run that sequence on a local object.
 */
#include "Misc/MD5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
EVP_MD_CTX* NewContext()
{
	EVP_MD_CTX* Ctx = EVP_MD_CTX_new();
	if (Ctx == nullptr || EVP_DigestInit_ex(Ctx, EVP_md5(), nullptr) != 1)
	{
		// Without a digest context nothing downstream can be trusted; stop loudly rather than hash nothing.
		std::fprintf(stderr, "FMD5: OpenSSL could not start an MD5 digest\n");
		std::abort();
	}
	return Ctx;
}
}

FMD5::FMD5() : Context(NewContext())
{
}

FMD5::~FMD5()
{
	EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(Context));
}

void FMD5::Update(const uint8* Input, uint64 InputLen)
{
	// Lets a null Input through when there is nothing to hash.
	if (InputLen == 0)
	{
		return;
	}
	EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(Context), Input, static_cast<size_t>(InputLen));
}

void FMD5::Final(uint8* Digest)
{
	EVP_MD_CTX* Ctx = static_cast<EVP_MD_CTX*>(Context);
	unsigned int Len = 0;
	EVP_DigestFinal_ex(Ctx, Digest, &Len);
	// Starts a fresh digest, so the object can be used again after Final.
	EVP_DigestInit_ex(Ctx, EVP_md5(), nullptr);
}

FString FMD5::DigestToHex(const uint8* Digest)
{
	static const char Hex[] = "0123456789abcdef";
	std::string Out(32, '0');
	for (int32 i = 0; i < 16; ++i)
	{
		// High nibble first: 0xA5 becomes a5.
		Out[static_cast<size_t>(2 * i)] = Hex[Digest[i] >> 4];
		Out[static_cast<size_t>(2 * i + 1)] = Hex[Digest[i] & 15];
	}
	return FString(std::move(Out));
}

FString FMD5::HashBytes(const uint8* Input, uint64 InputLen)
{
	FMD5 Md5;
	Md5.Update(Input, InputLen);
	uint8 Digest[16];
	Md5.Final(Digest);
	return DigestToHex(Digest);
}

FString FMD5::HashAnsiString(const TCHAR* String)
{
	// A null string hashes like an empty one.
	return HashBytes(reinterpret_cast<const uint8*>(String), String ? std::strlen(String) : 0);
}
