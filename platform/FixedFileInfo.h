#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// The fixed file-information block of a version resource. A Windows executable carries it
// in its version resource; ours carry it in the section named below (see
// resources/VersionBlock.cpp.in), built from the version that CMake gives each program.
struct FixedFileInfo {
    std::uint32_t Signature;
    std::uint32_t StructVersion;
    std::uint32_t FileVersionMS;
    std::uint32_t FileVersionLS;
    std::uint32_t ProductVersionMS;
    std::uint32_t ProductVersionLS;
    std::uint32_t FileFlagsMask;
    std::uint32_t FileFlags;
    std::uint32_t FileOS;
    std::uint32_t FileType;
    std::uint32_t FileSubtype;
    std::uint32_t FileDateMS;
    std::uint32_t FileDateLS;
};
static_assert(sizeof(FixedFileInfo) == 52);

inline constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;
inline constexpr std::uint32_t FixedFileInfoStructVersion = 0x00010000;
// A string literal, for the section attribute.
#define CORVANELLE_FIXED_FILE_INFO_SECTION ".fileversion"

// The block of a program whose file and product version is a.b.c.d.
constexpr FixedFileInfo MakeFixedFileInfo(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    const std::uint32_t mostSignificant = (std::uint32_t{a} << 16) | b;
    const std::uint32_t leastSignificant = (std::uint32_t{c} << 16) | d;
    return FixedFileInfo{FixedFileInfoSignature,
                         FixedFileInfoStructVersion,
                         mostSignificant,
                         leastSignificant,
                         mostSignificant,
                         leastSignificant,
                         0x3F,
                         0,
                         0,
                         1,
                         0,
                         0,
                         0};
}

// Reads the block of a file: from its version section for an ELF file, otherwise the first
// block (signature and structure version 1.0) found in its bytes, as in a Windows PE file's
// version resource. Nothing when the file is missing, unreadable or carries no block. Any
// content is safe to read: a malformed or hostile file gives nothing, never a read outside it.
std::optional<FixedFileInfo> ReadFixedFileInfo(const QString& fileName);
// The same reading of a file's bytes.
std::optional<FixedFileInfo> FixedFileInfoFromBytes(QByteArrayView bytes);
// The block's file version as text: its four parts in order, "a.b.c.d".
QString FileVersionText(const FixedFileInfo& block);
