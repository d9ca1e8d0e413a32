#pragma once

#include <QByteArray>

// Bodies as a server sends them with "Content-Encoding: gzip" or "deflate" (zlib format).
QByteArray Gzip(const QByteArray& data);
QByteArray Deflate(const QByteArray& data);
