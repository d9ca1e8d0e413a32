/*
 * Compresses a whole buffer at the highest level in a single deflate call, in the zlib or the gzip
 * wrapping. Any zlib failure raises std::runtime_error.
 */
#include "Compression.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// windowBits 15 gives the zlib format, 15 + 16 the gzip format.
QByteArray Compress(const QByteArray& data, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib refused to start");
    // deflateBound is the largest output the whole input can need, so one Z_FINISH call can end
    // the stream without a second output buffer.
    QByteArray output(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_FINISH);
    // The buffer is cut from the bound down to the bytes actually written, for example from a few
    // hundred bytes to 20 for a short repetitive body.
    output.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("zlib could not compress");
    return output;
}

}  // namespace

QByteArray Gzip(const QByteArray& data) {
    return Compress(data, 15 + 16);
}

QByteArray Deflate(const QByteArray& data) {
    return Compress(data, 15);
}
