// PNG files on Direct2D's side: a target written through WIC's encoder (beside its place,
// then moved over it), and pictures decoded into premultiplied pixels.
#include <cstring>
#include <string>

#include "platform/windows/draw_d2d.h"
#include "platform/windows/wide.h"

namespace platform {

using namespace d2d;

bool SaveTargetPng(DrawTarget* target, const std::string& path, std::string& error) {
  Factories& f = Get();
  if (target == nullptr || target->bitmap == nullptr || f.wic == nullptr) {
    error = "no image to save";
    return false;
  }
  if (target->inFrame) EndTargetFrame(target);
  // Write beside the destination, then move it over, so a failure leaves no partial file.
  const std::wstring destination = Wide(path);
  const std::wstring temporary = destination + L".tmp-" + std::to_wstring(GetCurrentProcessId());
  HRESULT hr = S_OK;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IWICFormatConverter* straight = nullptr;
  HANDLE probe = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    error = ErrorText(GetLastError());
    return false;
  }
  CloseHandle(probe);
  hr = f.wic->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(temporary.c_str(), GENERIC_WRITE);
  if (SUCCEEDED(hr)) hr = f.wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(target->width), static_cast<UINT>(target->height));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  // PNG keeps straight alpha: convert from the premultiplied pixels.
  if (SUCCEEDED(hr)) hr = f.wic->CreateFormatConverter(&straight);
  if (SUCCEEDED(hr))
    hr = straight->Initialize(target->bitmap, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                              WICBitmapPaletteTypeCustom);
  if (SUCCEEDED(hr)) hr = frame->WriteSource(straight, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  Release(straight);
  Release(frame);
  Release(encoder);
  Release(stream);  // closes the file
  if (FAILED(hr)) {
    DeleteFileW(temporary.c_str());
    error = ErrorText(static_cast<DWORD>(hr));
    return false;
  }
  if (!MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ErrorText(GetLastError());
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

Bitmap* DecodePng(const unsigned char* bytes, std::size_t size) {
  Factories& f = Get();
  if (bytes == nullptr || size == 0 || size > 0x7FFFFFFF || f.wic == nullptr) return nullptr;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  Bitmap* bitmap = nullptr;
  HRESULT hr = f.wic->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
  if (SUCCEEDED(hr)) hr = f.wic->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(hr)) hr = f.wic->CreateFormatConverter(&converter);
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                               WICBitmapPaletteTypeCustom);
  UINT width = 0, height = 0;
  if (SUCCEEDED(hr)) hr = converter->GetSize(&width, &height);
  if (SUCCEEDED(hr) && width > 0 && height > 0 && width <= 32767 && height <= 32767) {
    static std::uint64_t serials = 0;
    auto* decoded = new Bitmap;
    decoded->serial = ++serials;
    decoded->width = static_cast<int>(width);
    decoded->height = static_cast<int>(height);
    decoded->pixels.resize(static_cast<size_t>(width) * height);
    if (SUCCEEDED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                        reinterpret_cast<BYTE*>(decoded->pixels.data()))))
      bitmap = decoded;
    else
      delete decoded;
  }
  Release(converter);
  Release(frame);
  Release(decoder);
  Release(stream);
  return bitmap;
}

}  // namespace platform
