/*
 * Makes a predictable RGB picture, writes it as JPEG or PNG, and decodes such files back into raw
 * rows for comparing. Both libraries report a fatal error through a callback that must not return,
 * so the callbacks here jump back to a setjmp point in the function that called the library. That
 * function then frees the library's objects and shows the failure in its result: an empty vector
 * for JPEG, a result with ok left false for PNG.
 */
#pragma once
// Helpers of the image tests: a scratch folder, and real JPEG and PNG files made and read back by
// libjpeg and libpng, so that the metadata code is checked against what the standard libraries
// write and accept.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

#include <jpeglib.h>
#include <png.h>

namespace ImageTest
{
using ScratchFolder = QmTest::ScratchFolder;

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes have reached the
    // file before the next call opens the path; an existing file is truncated.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A small RGB test picture with every pixel different.
inline Bytes TestPixels(int width, int height)
{
    Bytes pixels(static_cast<size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * 3)];
            // Red repeats after 16 columns (16 * 16 = 256) and green after 8 rows, so in a 16 by 8
            // picture each pair of red and green occurs once.
            p[0] = static_cast<uint8_t>(x * 16);
            p[1] = static_cast<uint8_t>(y * 32);
            p[2] = static_cast<uint8_t>((x + y) * 8);
        }
    return pixels;
}

struct JpegError
{
    // Must stay the first member: libjpeg hands back a pointer to this part, and OnJpegError casts
    // it to the whole struct to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

inline void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// A baseline JPEG of the test picture, as libjpeg writes it (with its JFIF APP0 segment).
inline Bytes EncodeJpeg(int width, int height)
{
    const Bytes pixels = TestPixels(width, height);
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    // Set after jpeg_std_error, which fills in the handlers; its default error_exit would end the
    // test process.
    error.manager.error_exit = &OnJpegError;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Chooses its defaults from in_color_space, so the input format has to be set first and the
    // quality afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[info.next_scanline * static_cast<size_t>(width) * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Has to come after jpeg_finish_compress, which flushes the last bytes and sets out and
    // outSize. The buffer was allocated by libjpeg because out was null, so it is copied here and
    // freed below.
    Bytes bytes(out, out + outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// The decoded pixels; empty when libjpeg refuses the file.
inline Bytes DecodeJpeg(const Bytes& bytes)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &OnJpegError;
    Bytes pixels;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output size and component count are known once decompression has started: 3 components
    // for a colour file, 1 for a grey one, so 16 by 8 in colour gives 8 rows of 48 bytes.
    const size_t stride = static_cast<size_t>(info.output_width) * info.output_components;
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = &pixels[info.output_scanline * stride];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

inline void WritePng(const std::string& path, int width, int height)
{
    const Bytes pixels = TestPixels(width, height);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
}

// What libpng makes of a file read whole with every CRC error fatal.
struct PngReadResult
{
    // Turns true only when the whole file was read without an error or a warning.
    bool ok = false;
    std::string problems; // errors and warnings
    Bytes pixels;
    std::vector<std::pair<std::string, std::string>> texts;
};

struct PngReadState
{
    std::jmp_buf jump;
    std::string problems;
};

inline void OnPngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    state->problems += std::string("error: ") + message + "\n";
    std::longjmp(state->jump, 1);
}

inline void OnPngWarning(png_structp png, png_const_charp message)
{
    static_cast<PngReadState*>(png_get_error_ptr(png))->problems += std::string("warning: ") + message + "\n";
}

inline PngReadResult ReadPng(const std::string& path)
{
    PngReadResult result;
    PngReadState state;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, &OnPngError, &OnPngWarning);
    png_infop info = png_create_info_struct(png);
    // Chunks behind the image data are collected here by png_read_end, apart from those in front
    // of it.
    png_infop endInfo = png_create_info_struct(png);
    if (setjmp(state.jump))
    {
        png_destroy_read_struct(&png, &info, &endInfo);
        std::fclose(file);
        result.problems = state.problems;
        return result;
    }
    png_init_io(png, file);
    // Ancillary chunks too: a bad CRC anywhere is an error, not a chunk quietly dropped.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_read_info(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    // No transformations are requested, so a row has the layout stored in the file: 8 RGB pixels
    // take 24 bytes.
    result.pixels.resize(stride * png_get_image_height(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
        png_read_row(png, &result.pixels[y * stride], nullptr);
    png_read_end(png, endInfo);
    for (png_infop part : {info, endInfo})
    {
        png_textp texts = nullptr;
        const int count = png_get_text(png, part, &texts, nullptr);
        for (int i = 0; i < count; ++i)
            result.texts.emplace_back(texts[i].key, std::string(texts[i].text, texts[i].text_length));
    }
    png_destroy_read_struct(&png, &info, &endInfo);
    std::fclose(file);
    result.problems = state.problems;
    result.ok = state.problems.empty();
    return result;
}
}
