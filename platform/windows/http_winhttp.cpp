// HTTPS GET through WinHTTP: TLS always verified, no redirects followed, time-outs on every
// step, the body capped. An extra CA file is trusted in addition to the system's roots:
// when the system does not know the server's authority, the server certificate must be
// signed by that CA (and still match the host name).
#include "platform/http.h"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/windows/wide.h"

namespace platform {
namespace {

// Fetches one HTTPS resource into a string, with a second chance for servers whose authority only
// the caller's CA file knows. HttpGet splits the URL and runs Get under the system's own
// certificate check. Only if that fails for a TLS reason and a CA file is set does it load the
// file's certificates and run Get again, this time with the signature checked by SignedByOneOf.
// Each attempt builds its own session, connection and request, held in Handle objects that close
// themselves on every return path.
struct Handle {
  HINTERNET h = nullptr;
  ~Handle() {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
};

// The certificates of a PEM file, DER-encoded.
std::vector<std::string> ReadPemCertificates(const std::string& path) {
  // An unreadable file and one without usable certificates both give an empty list, which HttpGet
  // treats as failure.
  std::vector<std::string> certificates;
  std::string text, error;
  if (!ReadWholeFile(path, 1 << 20, text, error)) return certificates;
  const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
  // Searching from at + 1 steps past the marker just handled, so a block that fails to decode
  // cannot stall the loop.
  for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at + 1)) {
    const size_t stop = text.find(end, at);
    // A last block without its end marker is dropped; the certificates before it are kept.
    if (stop == std::string::npos) break;
    // The block includes both markers, as the header-aware decoding expects: with at 10, stop 100
    // and a 25-character end marker, it is 115 characters long.
    const std::string block = text.substr(at, stop + end.size() - at);
    DWORD size = 0;
    // The first call only asks for the decoded size; the second one fills the buffer.
    if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                              nullptr, nullptr))
      continue;
    std::string der(size, '\0');
    if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                             reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr))
      certificates.push_back(der.substr(0, size));
  }
  return certificates;
}

// True when the server certificate of the request is signed by one of `authorities`.
bool SignedByOneOf(HINTERNET request, const std::vector<std::string>& authorities) {
  // The query hands over a certificate context that this function owns and must free after the
  // loop.
  PCCERT_CONTEXT server = nullptr;
  DWORD size = sizeof server;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) || server == nullptr)
    return false;
  bool signedBy = false;
  for (const std::string& der : authorities) {
    PCCERT_CONTEXT ca = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                     static_cast<DWORD>(der.size()));
    // An entry that does not parse as a certificate is skipped, so the others still get their
    // turn.
    if (ca == nullptr) continue;
    // This checks one signature and builds no chain: the CA in the list must have signed the
    // server certificate directly.
    signedBy = CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                                 const_cast<CERT_CONTEXT*>(server), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                                 const_cast<CERT_CONTEXT*>(ca), 0, nullptr) != 0;
    CertFreeCertificateContext(ca);
    if (signedBy) break;
  }
  CertFreeCertificateContext(server);
  return signedBy;
}

// One request; `pinned` turns off the system's authority check, which the caller then
// makes against its own CAs.
bool Get(const HttpRequest& r, const URL_COMPONENTS& url, const std::wstring& host, const std::wstring& path,
         const std::vector<std::string>* pinned, std::string& body, bool& secureFailure) {
  // Set only when sending or receiving fails for a TLS reason, so the caller can tell that from a
  // time-out or a bad status.
  secureFailure = false;
  // The proxy as Windows finds it (automatic configuration, else the user's settings);
  // where that is not there, the user's settings as the system keeps them.
  Handle session{WinHttpOpen(Wide(r.userAgent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0)};
  if (session.h == nullptr) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
    const bool known = WinHttpGetIEProxyConfigForCurrentUser(&user) != 0;
    if (known && user.lpszProxy != nullptr)
      session.h = WinHttpOpen(Wide(r.userAgent).c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, user.lpszProxy,
                              user.lpszProxyBypass != nullptr ? user.lpszProxyBypass : WINHTTP_NO_PROXY_BYPASS, 0);
    else
      session.h = WinHttpOpen(Wide(r.userAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    // The strings belong to this function and are freed only here, after WinHttpOpen has used
    // them.
    if (known) {
      if (user.lpszAutoConfigUrl != nullptr) GlobalFree(user.lpszAutoConfigUrl);
      if (user.lpszProxy != nullptr) GlobalFree(user.lpszProxy);
      if (user.lpszProxyBypass != nullptr) GlobalFree(user.lpszProxyBypass);
    }
  }
  if (session.h == nullptr) return false;
  const int t = static_cast<int>(r.timeoutMs);
  // The same limit applies separately to resolving, connecting, sending and receiving, so with
  // 5000 a whole request can take longer than five seconds.
  WinHttpSetTimeouts(session.h, t, t, t, t);
  // Declared after the session and before the request, so destruction closes the request first and
  // the session last.
  Handle connection{WinHttpConnect(session.h, host.c_str(), url.nPort, 0)};
  if (connection.h == nullptr) return false;
  Handle request{WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE)};
  if (request.h == nullptr) return false;
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
  if (pinned != nullptr) {
    // Only the unknown-authority error is waived; a wrong host name or an expired certificate
    // still fails the request.
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    WinHttpSetOption(request.h, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
  }
  if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.h, nullptr)) {
    // Read at once, before another call can overwrite it.
    const DWORD error = GetLastError();
    secureFailure = error == ERROR_WINHTTP_SECURE_FAILURE || error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR ||
                    error == ERROR_WINHTTP_SECURE_INVALID_CA;
    return false;
  }
  // Checked before the status and body are read, so nothing from an unconfirmed server reaches the
  // caller's string.
  if (pinned != nullptr && !SignedByOneOf(request.h, *pinned)) return false;
  DWORD status = 0, size = sizeof status;
  // A redirect arrives here as its own 3xx status and counts as failure, like everything else but
  // 200.
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX) ||
      status != 200)
    return false;
  body.clear();
  while (true) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.h, &available)) return false;
    if (available == 0) return true;
    // Tested before growing the string: with a cap of 1000, 900 bytes held and 200 available, the
    // request fails and the 900 stay in body.
    if (body.size() + available > r.maxBody) return false;
    const size_t at = body.size();
    body.resize(at + available);
    DWORD read = 0;
    if (!WinHttpReadData(request.h, body.data() + at, available, &read)) return false;
    // A read may return less than was announced, so the string is cut back to what arrived: 900
    // held plus 60 read of 100 gives 960.
    body.resize(at + read);
  }
}

}  // namespace

// Nothing to prepare, since each request opens its own session.
void InitHttp() {}

// The body is meaningful only when this returns true; a failure midway can leave part of it
// behind.
bool HttpGet(const HttpRequest& request, std::string& body) {
  body.clear();
  std::wstring wideUrl = Wide(request.url);
  URL_COMPONENTS url{};
  url.dwStructSize = sizeof url;
  // A length of -1 asks for pointers into wideUrl instead of copies. They are not null-terminated,
  // so the strings below are built with the lengths, and wideUrl must outlive them.
  url.dwHostNameLength = url.dwUrlPathLength = url.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &url) || url.nScheme != INTERNET_SCHEME_HTTPS) return false;
  const std::wstring host(url.lpszHostName, url.dwHostNameLength);
  std::wstring path(url.lpszUrlPath, url.dwUrlPathLength);
  // The query is split off from the path and has to be put back: "/a" and "?b=1" become "/a?b=1".
  path.append(url.lpszExtraInfo, url.dwExtraInfoLength);
  bool secureFailure = false;
  if (Get(request, url, host, path, nullptr, body, secureFailure)) return true;
  if (!secureFailure || request.caFile.empty()) return false;
  const std::vector<std::string> authorities = ReadPemCertificates(request.caFile);
  if (authorities.empty()) return false;
  return Get(request, url, host, path, &authorities, body, secureFailure);
}

}  // namespace platform
