#include "textures/PngWriting.h"

#include <png.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Deflating is most of a PNG's cost; the fastest level costs some size, which the better of
// two filterings wins back. Rows of decoded DXT and palette textures repeat exactly and
// compress best unfiltered; smooth pictures need a filter. UP alone compresses about as well
// as libpng's choice between SUB and UP for each row (better on smooth gradients, a few
// percent worse on photographs) and costs less.
constexpr int CompressionLevel = 1;
constexpr int Filterings[] = {PNG_FILTER_NONE, PNG_FILTER_UP};
// The trial compresses bands of this many rows, one in every SampleEvery rows: an eighth of
// the image, spread over it, so a small image is not encoded whole for each filtering.
constexpr int BandRows = 4;
constexpr int SampleEvery = 32;

struct Sink {
    QByteArray* bytes = nullptr; // null: only count
    qsizetype size = 0;
};

void append(png_structp png, png_bytep data, png_size_t length)
{
    Sink& sink = *static_cast<Sink*>(png_get_io_ptr(png));
    if (sink.bytes)
        sink.bytes->append(reinterpret_cast<const char*>(data), qsizetype(length));
    sink.size += qsizetype(length);
}

void noFlush(png_structp) {}

// Encodes the first bandRows rows of every `every` rows as one image; false when libpng fails.
bool encode(const QImage& argb, int filtering, Sink& sink, int bandRows, int every)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const int height = argb.height();
    int rows = 0;
    for (int y = 0; y < height; y += every)
        rows += std::min(bandRows, height - y);
    // libpng reports errors by longjmp; nothing with a destructor lives across it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, append, noFlush);
    png_set_IHDR(png, info, png_uint_32(argb.width()), png_uint_32(rows), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, CompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filtering);
    png_write_info(png, info);
    // ARGB32 lies in memory as B, G, R, A.
    png_set_bgr(png);
    for (int y = 0; y < height; y += every)
        for (int row = y; row < std::min(height, y + bandRows); ++row)
            png_write_row(png, argb.constScanLine(row));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

int bestFiltering(const QImage& argb)
{
    int best = Filterings[0];
    qsizetype smallest = -1;
    for (const int filtering : Filterings) {
        Sink counter;
        if (!encode(argb, filtering, counter, BandRows, SampleEvery))
            throw std::runtime_error("PNG export failed");
        if (smallest < 0 || counter.size < smallest) {
            smallest = counter.size;
            best = filtering;
        }
    }
    return best;
}

} // namespace

QByteArray pngBytes(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        throw std::runtime_error("PNG export failed");
    QByteArray bytes;
    // Room for the worst case up front: growing would copy, and pages never written are
    // never resident.
    bytes.reserve(qsizetype(argb.sizeInBytes() + argb.sizeInBytes() / 64 + 4096));
    Sink sink{&bytes};
    if (!encode(argb, bestFiltering(argb), sink, 1, 1))
        throw std::runtime_error("PNG export failed");
    return bytes;
}
