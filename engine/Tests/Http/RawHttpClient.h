#pragma once

#include "CoreTypes.h"
#include "HttpModule.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

// A client that writes its request as plain bytes to a server on loopback, for the requests a
// well-behaved client never sends. It pumps the HTTP module while it waits, as the engine loop would.
namespace RawHttp
{
using FClock = std::chrono::steady_clock;

// A blocking TCP connection to 127.0.0.1:Port, or -1. From picks the loopback address it comes from
// (any of 127.0.0.0/8), so that a test can be two peers.
inline int Connect(uint32 Port, const char* From = "127.0.0.1")
{
	const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in Local{};
	Local.sin_family = AF_INET;
	::inet_pton(AF_INET, From, &Local.sin_addr);
	if (::bind(Socket, reinterpret_cast<sockaddr*>(&Local), sizeof(Local)) != 0)
	{
		::close(Socket);
		return -1;
	}
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_port = htons(static_cast<uint16_t>(Port));
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0)
	{
		::close(Socket);
		return -1;
	}
	return Socket;
}

struct FAnswer
{
	// 0 when no status line arrived.
	int Status = 0;
	std::string Head;
	// The first bytes of the body (as many as the exchange keeps) and the count of all body bytes.
	std::string Body;
	size_t BodyBytes = 0;
	// The server ended the connection (an orderly close or a reset).
	bool bClosed = false;
};

// Sends what is left of Request while reading the answer, until the answer's Content-Length is in, the
// server closes, or Seconds pass. Sending stops quietly once the server stops reading.
inline FAnswer Exchange(int Socket, const std::string& Request, double Seconds = 5.0, size_t KeepBytes = 1 << 20)
{
	FAnswer Answer;
	const auto Until = FClock::now() + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Seconds));
	size_t Sent = 0;
	std::string Received;
	size_t BodyStart = std::string::npos;
	size_t Expected = std::string::npos;
	char Chunk[64 * 1024];
	while (FClock::now() < Until && !Answer.bClosed && (Expected == std::string::npos || Answer.BodyBytes < Expected))
	{
		FHttpModule::Get().Tick();
		pollfd Poll{Socket, static_cast<short>(POLLIN | (Sent < Request.size() ? POLLOUT : 0)), 0};
		if (::poll(&Poll, 1, 2) <= 0)
		{
			continue;
		}
		if ((Poll.revents & POLLOUT) != 0)
		{
			const ssize_t Count = ::send(Socket, Request.data() + Sent, Request.size() - Sent, MSG_NOSIGNAL | MSG_DONTWAIT);
			Sent = Count > 0 ? Sent + static_cast<size_t>(Count) : (Count < 0 && errno != EAGAIN ? Request.size() : Sent);
		}
		if ((Poll.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
		{
			continue;
		}
		const ssize_t Got = ::recv(Socket, Chunk, sizeof(Chunk), MSG_DONTWAIT);
		if (Got <= 0)
		{
			Answer.bClosed = Got == 0 || errno != EAGAIN;
			continue;
		}
		if (BodyStart == std::string::npos)
		{
			Received.append(Chunk, static_cast<size_t>(Got));
			const size_t HeadEnd = Received.find("\r\n\r\n");
			if (HeadEnd == std::string::npos)
			{
				continue;
			}
			Answer.Head = Received.substr(0, HeadEnd + 4);
			Answer.Status = Answer.Head.rfind("HTTP/1.", 0) == 0 ? std::atoi(Answer.Head.c_str() + 9) : 0;
			std::string Lower = Answer.Head;
			for (char& C : Lower)
			{
				C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
			}
			if (const size_t Length = Lower.find("\r\ncontent-length:"); Length != std::string::npos)
			{
				Expected = std::strtoull(Lower.c_str() + Length + 17, nullptr, 10);
			}
			BodyStart = HeadEnd + 4;
			Answer.Body = Received.substr(BodyStart, KeepBytes);
			Answer.BodyBytes = Received.size() - BodyStart;
			continue;
		}
		if (Answer.Body.size() < KeepBytes)
		{
			Answer.Body.append(Chunk, std::min(static_cast<size_t>(Got), KeepBytes - Answer.Body.size()));
		}
		Answer.BodyBytes += static_cast<size_t>(Got);
	}
	return Answer;
}

// One request on a fresh connection, closed afterwards.
inline FAnswer Exchange(uint32 Port, const std::string& Request, double Seconds = 5.0, size_t KeepBytes = 1 << 20)
{
	const int Socket = Connect(Port);
	if (Socket < 0)
	{
		return FAnswer();
	}
	FAnswer Answer = Exchange(Socket, Request, Seconds, KeepBytes);
	::close(Socket);
	return Answer;
}

// Whether the server has ended the connection (reading and dropping what it sent), without waiting.
inline bool ClosedByServer(int Socket)
{
	char Chunk[4096];
	for (;;)
	{
		const ssize_t Got = ::recv(Socket, Chunk, sizeof(Chunk), MSG_DONTWAIT);
		if (Got <= 0)
		{
			return Got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
		}
	}
}

// How far this process's resident memory rose above what it was at construction (Linux keeps the peak
// per process; construction starts it over).
class FPeakMemory
{
public:
	FPeakMemory()
	{
		if (FILE* Reset = std::fopen("/proc/self/clear_refs", "w"))
		{
			std::fputs("5", Reset);
			std::fclose(Reset);
		}
		Start = Read("VmRSS:");
	}

	// Under AddressSanitizer freed blocks stay resident in its quarantine, so the peak says nothing there.
	static bool IsMeasured()
	{
#if defined(__SANITIZE_ADDRESS__)
		return false;
#else
		return true;
#endif
	}

	size_t Growth() const
	{
		const size_t Peak = Read("VmHWM:");
		return Peak > Start ? Peak - Start : 0;
	}

private:
	static size_t Read(const char* Field)
	{
		size_t Bytes = 0;
		if (FILE* Status = std::fopen("/proc/self/status", "r"))
		{
			char Line[256];
			while (std::fgets(Line, sizeof(Line), Status))
			{
				if (std::strncmp(Line, Field, std::strlen(Field)) == 0)
				{
					Bytes = std::strtoull(Line + std::strlen(Field), nullptr, 10) * 1024;
				}
			}
			std::fclose(Status);
		}
		return Bytes;
	}

	size_t Start = 0;
};
} // namespace RawHttp
