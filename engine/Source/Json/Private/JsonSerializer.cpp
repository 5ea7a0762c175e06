/*
 * Turns JSON text into a tree of values and writes such a tree back as text. On the way in,
 * ParseText checks the size and lets the parser drive FDomBuilder, which makes the values in an
 * arena; the Deserialize overloads then check what kind of value the root is. On the way out, the
 * Serialize overloads run an FWriter over the tree and append its text to the writer's output.
 * Parsed values hold counts on their arena, so a tree outlives the builder that made it.
 */
#include "Serialization/JsonSerializer.h"

#include "Misc/FileHelper.h"

#include <atomic>
#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace
{
// The values and objects of one parse lie side by side in a few large blocks instead of one heap block
// each: a big file parses and frees in a fraction of the time. The blocks are freed together once the
// last value made in them is gone, so a value kept from a document keeps that document's blocks.
class FJsonArena
{
public:
	FJsonArena() = default;
	FJsonArena(const FJsonArena&) = delete;
	FJsonArena& operator=(const FJsonArena&) = delete;

	// Only the parse that made the arena allocates from it; values may be freed on any thread.
	void* Allocate(size_t Size)
	{
		// Keeps Next aligned for whatever type comes next: with an alignment of 16, 40 bytes take
		// 48. The mask needs the alignment to be a power of two.
		Size = (Size + Alignment - 1) & ~(Alignment - 1);
		// Both pointers start as null, so the first call lands here too. The rest of the old block
		// is not used again.
		if (static_cast<size_t>(End - Next) < Size)
		{
			// Doubled before use, so the first block has 512 bytes, the next 1024, up to 1 MiB. A
			// request larger than the current step gets a block of its own size.
			NextBlockSize = std::min<size_t>(NextBlockSize * 2, MaxBlockSize);
			const size_t BlockSize = std::max(NextBlockSize, Size);
			Blocks.emplace_back(new char[BlockSize]);
			Next = Blocks.back().get();
			End = Next + BlockSize;
		}
		void* Result = Next;
		Next += Size;
		Retain();
		return Result;
	}
	void Retain() { Live.fetch_add(1, std::memory_order_relaxed); }
	void Release()
	{
		// The ordering makes the other threads' last use of their values visible to the thread
		// that frees the blocks.
		if (Live.fetch_sub(1, std::memory_order_acq_rel) == 1)
		{
			delete this;
		}
	}

private:
	static constexpr size_t Alignment = alignof(std::max_align_t);
	static constexpr size_t MaxBlockSize = 1024 * 1024;

	// The parse holds one count while it runs; every value in the blocks holds one more.
	std::atomic<int64> Live{1};
	std::vector<std::unique_ptr<char[]>> Blocks;
	char* Next = nullptr;
	char* End = nullptr;
	size_t NextBlockSize = 256;
};

// Lets std::allocate_shared place a value together with its reference counts in the arena. A bare
// pointer is enough, since each allocation keeps the arena alive until it is given back.
template <typename T>
struct TArenaAllocator
{
	using value_type = T;
	FJsonArena* Arena;

	explicit TArenaAllocator(FJsonArena* InArena) : Arena(InArena) {}
	template <typename U>
	TArenaAllocator(const TArenaAllocator<U>& Other) : Arena(Other.Arena) {}
	T* allocate(size_t Count) { return static_cast<T*>(Arena->Allocate(Count * sizeof(T))); }
	// The value's destructor has already run. Its bytes are not reused; only its count is dropped.
	void deallocate(T*, size_t) { Arena->Release(); }
	template <typename U>
	bool operator==(const TArenaAllocator<U>& Other) const { return Arena == Other.Arena; }
};

// Builds our own document from the parser's events, keeping members in document order. The members and
// items of the open containers wait on two shared stacks, so each container is made once at its full size.
class FDomBuilder : public nlohmann::json_sax<nlohmann::json>
{
public:
	TSharedPtr<FJsonValue> Root;
	FString Error;

	FDomBuilder() : Arena(new FJsonArena) {}
	// Gives up the parse's own count. After a failed parse the arena goes here with the half-built
	// values; after a good one the caller's copy of Root keeps it.
	~FDomBuilder() override
	{
		Items.clear();
		Root.Reset();
		Arena->Release();
	}

	bool null() override { return Put(Make<FJsonValueNull>()); }
	bool boolean(bool Value) override { return Put(Make<FJsonValueBoolean>(Value)); }
	// Numbers are held as double, so whole ones are exact up to 2^53: 9007199254740993 becomes
	// 9007199254740992.
	bool number_integer(number_integer_t Value) override { return Put(Make<FJsonValueNumber>(static_cast<double>(Value))); }
	bool number_unsigned(number_unsigned_t Value) override { return Put(Make<FJsonValueNumber>(static_cast<double>(Value))); }
	bool number_float(number_float_t Value, const string_t&) override { return Put(Make<FJsonValueNumber>(Value)); }
	bool string(string_t& Value) override { return Put(Make<FJsonValueString>(FString(std::move(Value)))); }
	// A handler that returns false stops the parser without a call to parse_error, so it has to
	// set Error itself.
	bool binary(binary_t&) override
	{
		Error = "binary values are not JSON";
		return false;
	}
	bool start_object(std::size_t) override { return Open(); }
	bool key(string_t& Key) override
	{
		Keys.emplace_back(std::move(Key));
		return true;
	}
	bool end_object() override
	{
		const FFrame Frame = Frames.back();
		// Popped before the final Put, which must see the enclosing container, or none for the
		// root.
		Frames.pop_back();
		std::shared_ptr<FJsonObject> Object = Make<FJsonObject>();
		// Nested containers have already shrunk to one item each, so items and keys match one to
		// one. In {"a":1,"b":[2,3]}, end_array finds 1, 2, 3 with FirstItem 1 and replaces 2 and 3
		// by one array; here the two items left pair with a and b.
		const size_t Count = Items.size() - Frame.FirstItem;
		Object->Values.Reserve(static_cast<int32>(Count));
		for (size_t i = 0; i < Count; ++i)
		{
			// A repeated key, in any case, replaces the earlier value: the last one wins.
			Object->Values.Emplace(std::move(Keys[Frame.FirstKey + i]), std::move(Items[Frame.FirstItem + i]));
		}
		Keys.resize(Frame.FirstKey);
		Items.resize(Frame.FirstItem);
		return Put(Make<FJsonValueObject>(TSharedPtr<FJsonObject>(std::move(Object))));
	}
	bool start_array(std::size_t) override { return Open(); }
	bool end_array() override
	{
		const FFrame Frame = Frames.back();
		Frames.pop_back();
		TArray<TSharedPtr<FJsonValue>> Array;
		Array.Reserve(static_cast<int32>(Items.size() - Frame.FirstItem));
		for (size_t i = Frame.FirstItem; i < Items.size(); ++i)
		{
			Array.Add(std::move(Items[i]));
		}
		Items.resize(Frame.FirstItem);
		return Put(Make<FJsonValueArray>(std::move(Array)));
	}
	bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& Ex) override
	{
		std::string Message = Ex.what();
		// Drop the library's "[json.exception.parse_error.101] " tag; the rest reads well on its own.
		const size_t Close = Message.find("] ");
		if (Message.rfind("[json.exception.", 0) == 0 && Close != std::string::npos)
		{
			Message = Message.substr(Close + 2);
		}
		Error = FString(Message);
		return false;
	}

private:
	// Where the two stacks stood when a container opened; what lies above belongs to it.
	struct FFrame
	{
		size_t FirstItem = 0;
		size_t FirstKey = 0;
	};
	std::vector<FFrame> Frames;
	std::vector<TSharedPtr<FJsonValue>> Items;
	std::vector<FString> Keys;
	FJsonArena* Arena;

	template <typename T, typename... Args>
	std::shared_ptr<T> Make(Args&&... InArgs)
	{
		return std::allocate_shared<T>(TArenaAllocator<T>(Arena), std::forward<Args>(InArgs)...);
	}

	bool Open()
	{
		// Frames counts the containers already open, so exactly MaxDepth may nest: with a limit of
		// 3, a fourth opening bracket fails.
		if (static_cast<int32>(Frames.size()) >= FJsonSerializer::MaxDepth)
		{
			Error = FString::Printf("nesting deeper than %d levels", FJsonSerializer::MaxDepth);
			return false;
		}
		Frames.push_back(FFrame{Items.size(), Keys.size()});
		return true;
	}

	// Hands a finished value to the container around it, or makes it the root. The result is true
	// in both cases, so handlers can return it directly.
	bool Put(std::shared_ptr<FJsonValue> Value)
	{
		if (Frames.empty())
		{
			Root = TSharedPtr<FJsonValue>(std::move(Value));
			return true;
		}
		Items.emplace_back(std::move(Value));
		return true;
	}
};

// OutValue is written only on success, which also clears the reader's error message.
bool ParseText(const TSharedRef<TJsonReader<>>& Reader, TSharedPtr<FJsonValue>& OutValue)
{
	const std::string& Text = Reader->GetText().ToStdString();
	if (static_cast<int64>(Text.size()) > FJsonSerializer::MaxTextBytes)
	{
		Reader->SetErrorMessage(FString::Printf("text larger than %d bytes", static_cast<int64>(FJsonSerializer::MaxTextBytes)));
		return false;
	}
	FDomBuilder Builder;
	// The last two arguments make text after the root value an error, and comments too.
	const bool bOk = nlohmann::json::sax_parse(Text, &Builder, nlohmann::json::input_format_t::json, true, false);
	if (!bOk || !Builder.Root.IsValid())
	{
		Reader->SetErrorMessage(Builder.Error.IsEmpty() ? FString("the text could not be parsed") : Builder.Error);
		return false;
	}
	Reader->SetErrorMessage(FString());
	OutValue = Builder.Root;
	return true;
}

void AppendEscaped(std::string& Out, const FString& Text)
{
	Out += '"';
	for (char C : Text.View())
	{
		switch (C)
		{
		case '"': Out += "\\\""; break;
		case '\\': Out += "\\\\"; break;
		case '\b': Out += "\\b"; break;
		case '\f': Out += "\\f"; break;
		case '\n': Out += "\\n"; break;
		case '\r': Out += "\\r"; break;
		case '\t': Out += "\\t"; break;
		default:
			// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
			// and pass for a control character. Bytes from 0x20 up are copied unchanged.
			if (static_cast<uint8>(C) < 0x20)
			{
				char Buffer[8];
				std::snprintf(Buffer, sizeof(Buffer), "\\u%04x", static_cast<unsigned>(static_cast<uint8>(C)));
				Out += Buffer;
			}
			else
			{
				Out += C;
			}
		}
	}
	Out += '"';
}

void AppendNumber(std::string& Out, double Value)
{
	if (!std::isfinite(Value))
	{
		// JSON has no spelling for these; null is the honest stand-in.
		Out += "null";
		return;
	}
	// Below 2^53 a whole number is exact and fits int64, so 3.0 is written as 3. The rest get the
	// shortest text that reads back as the same double.
	if (Value == std::floor(Value) && std::fabs(Value) < 9007199254740992.0)
	{
		Out += std::to_string(static_cast<int64>(Value));
		return;
	}
	char Buffer[64];
	const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
	Out.append(Buffer, Result.ptr);
}

// Walks a tree and gathers its text in Out. Value picks the form; Array and Object call it back
// for their children. Depth is the container's own level: children are indented one step more, the
// closing bracket is not.
struct FWriter
{
	bool bPretty;
	std::string Out;

	void NewLine(int32 Depth)
	{
		if (bPretty)
		{
			Out += "\r\n";
			Out.append(static_cast<size_t>(Depth), '\t');
		}
	}

	void Value(const TSharedPtr<FJsonValue>& Value, int32 Depth)
	{
		if (!Value.IsValid())
		{
			Out += "null";
			return;
		}
		switch (Value->Type)
		{
		case EJson::None:
		case EJson::Null: Out += "null"; break;
		case EJson::String: AppendEscaped(Out, Value->AsString()); break;
		case EJson::Number: AppendNumber(Out, Value->AsNumber()); break;
		case EJson::Boolean: Out += Value->AsBool() ? "true" : "false"; break;
		case EJson::Array: Array(Value->AsArray(), Depth); break;
		case EJson::Object: Object(Value->AsObject(), Depth); break;
		}
	}

	void Array(const TArray<TSharedPtr<FJsonValue>>& Items, int32 Depth)
	{
		if (Items.IsEmpty())
		{
			Out += "[]";
			return;
		}
		Out += '[';
		for (int32 i = 0; i < Items.Num(); ++i)
		{
			if (i > 0)
			{
				Out += ',';
			}
			NewLine(Depth + 1);
			Value(Items[i], Depth + 1);
		}
		NewLine(Depth);
		Out += ']';
	}

	void Object(const TSharedPtr<FJsonObject>& Object, int32 Depth)
	{
		if (!Object.IsValid())
		{
			Out += "null";
			return;
		}
		if (Object->Values.IsEmpty())
		{
			Out += "{}";
			return;
		}
		Out += '{';
		bool bFirst = true;
		for (const auto& Pair : Object->Values)
		{
			if (!bFirst)
			{
				Out += ',';
			}
			bFirst = false;
			NewLine(Depth + 1);
			AppendEscaped(Out, Pair.Key);
			Out += bPretty ? ": " : ":";
			Value(Pair.Value, Depth + 1);
		}
		NewLine(Depth);
		Out += '}';
	}
};
} // namespace

// False with an empty error message means that the text parsed but its root is not an object.
bool FJsonSerializer::Deserialize(const TSharedRef<TJsonReader<>>& Reader, TSharedPtr<FJsonObject>& OutObject)
{
	TSharedPtr<FJsonValue> Value;
	if (!ParseText(Reader, Value))
	{
		return false;
	}
	const TSharedPtr<FJsonObject>* Object = nullptr;
	if (Value->Type != EJson::Object || !Value->TryGetObject(Object))
	{
		return false;
	}
	// Sharing the object keeps it, and the arena it lies in, alive after Value is gone.
	OutObject = *Object;
	return true;
}

bool FJsonSerializer::Deserialize(const TSharedRef<TJsonReader<>>& Reader, TSharedPtr<FJsonValue>& OutValue)
{
	return ParseText(Reader, OutValue);
}

bool FJsonSerializer::Deserialize(const TSharedRef<TJsonReader<>>& Reader, TArray<TSharedPtr<FJsonValue>>& OutArray)
{
	TSharedPtr<FJsonValue> Value;
	if (!ParseText(Reader, Value))
	{
		return false;
	}
	const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
	if (Value->Type != EJson::Array || !Value->TryGetArray(Items))
	{
		return false;
	}
	OutArray = *Items;
	return true;
}

// Text already in the output stays. A null object fails and writes nothing, while the value
// overload writes null for an empty pointer and succeeds.
bool FJsonSerializer::Serialize(const TSharedPtr<FJsonObject>& Object, const TSharedRef<FJsonWriterBase>& Writer)
{
	if (!Object.IsValid())
	{
		return false;
	}
	FWriter W{Writer->IsPretty(), {}};
	W.Object(Object, 0);
	*Writer->GetOutput() += FString(std::move(W.Out));
	return true;
}

bool FJsonSerializer::Serialize(const TSharedPtr<FJsonValue>& Value, const TSharedRef<FJsonWriterBase>& Writer)
{
	FWriter W{Writer->IsPretty(), {}};
	W.Value(Value, 0);
	*Writer->GetOutput() += FString(std::move(W.Out));
	return true;
}

bool FJsonSerializer::Serialize(const TArray<TSharedPtr<FJsonValue>>& Array, const TSharedRef<FJsonWriterBase>& Writer)
{
	FWriter W{Writer->IsPretty(), {}};
	W.Array(Array, 0);
	*Writer->GetOutput() += FString(std::move(W.Out));
	return true;
}

FString FJsonSerializer::ToPrettyString(const TSharedPtr<FJsonObject>& Object)
{
	FString Out;
	Serialize(Object, TJsonWriterFactory<>::Create(&Out));
	return Out;
}

FString FJsonSerializer::ToCondensedString(const TSharedPtr<FJsonObject>& Object)
{
	FString Out;
	Serialize(Object, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out));
	return Out;
}

bool FJsonSerializer::SaveToFile(const TSharedPtr<FJsonObject>& Object, const FString& Filename)
{
	// Checked here because ToPrettyString gives an empty string for a null object, which would be
	// saved as an empty file.
	if (!Object.IsValid())
	{
		UE_LOG(LogJson, Warning, "Could not write %s: nothing to write", *Filename);
		return false;
	}
	return FFileHelper::SaveStringToFile(ToPrettyString(Object), Filename);
}
