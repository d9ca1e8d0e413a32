/*
 * Finds a version block in a file's bytes, either through an ELF file's section table or by
 * scanning for the block's signature, and turns a block's file version into "a.b.c.d" text. Every
 * offset and length read from the file passes through RangeAt and ValueAt, which check it against
 * the file's size before any bytes are copied. ReadFixedFileInfo maps the file and hands its bytes
 * to FixedFileInfoFromBytes, which picks the ELF path or the scan by the first bytes. Both paths
 * end in BlockAt, which accepts only a block with the expected signature and structure version.
 */
#include "FixedFileInfo.h"

#include <QByteArrayView>
#include <QFile>

#include <elf.h>

#include <cstring>
#include <string_view>

namespace {

// The bytes [offset, offset + size) of the file, or nothing when any of them lies outside.
// Only subtractions of smaller from larger values: no sum can wrap around.
std::optional<QByteArrayView> RangeAt(QByteArrayView file, std::uint64_t offset, std::uint64_t size) {
    const auto fileSize = static_cast<std::uint64_t>(file.size());
    // Example: for a file of 100 bytes, offset 90 with size 20 gives nothing because 20 > 100 -
    // 90, while offset 90 with size 10 is accepted.
    if (offset > fileSize || size > fileSize - offset)
        return std::nullopt;
    return file.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(size));
}

template <typename Value>
std::optional<Value> ValueAt(QByteArrayView file, std::uint64_t offset) {
    const auto bytes = RangeAt(file, offset, sizeof(Value));
    if (!bytes)
        return std::nullopt;
    // Copied out with memcpy, so the block may sit at any alignment in the file, and the result no
    // longer refers to the file's bytes.
    Value value;
    std::memcpy(&value, bytes->data(), sizeof value);
    return value;
}

std::optional<FixedFileInfo> BlockAt(QByteArrayView file, std::uint64_t offset) {
    const auto block = ValueAt<FixedFileInfo>(file, offset);
    if (!block || block->Signature != FixedFileInfoSignature || block->StructVersion != FixedFileInfoStructVersion)
        return std::nullopt;
    return block;
}

// The name at the index of the section-name table, ending at its first NUL or at the
// table's end; empty when the table or the index lies outside the file.
std::string_view SectionName(QByteArrayView names, std::uint64_t nameIndex) {
    if (nameIndex >= static_cast<std::uint64_t>(names.size()))
        return {};
    const QByteArrayView rest = names.sliced(static_cast<qsizetype>(nameIndex));
    return std::string_view(rest.data(), strnlen(rest.data(), static_cast<std::size_t>(rest.size())));
}

template <typename FileHeader, typename SectionHeader>
std::optional<FixedFileInfo> FromElfSection(QByteArrayView file) {
    const auto header = ValueAt<FileHeader>(file, 0);
    // Requiring e_shstrndx below e_shnum puts the names section's entry inside the table checked
    // below; an entry size that differs from the structure gives nothing rather than a misread
    // table.
    if (!header || header->e_shentsize != sizeof(SectionHeader) || header->e_shstrndx >= header->e_shnum)
        return std::nullopt;
    // The whole table first: every entry is then inside the file.
    const auto table = RangeAt(file, header->e_shoff, std::uint64_t{header->e_shnum} * sizeof(SectionHeader));
    if (!table)
        return std::nullopt;
    const auto sectionAt = [&](std::uint64_t index) {
        // The optional is always present here: the index is below e_shnum, and the whole table was
        // checked to lie inside the file.
        return *ValueAt<SectionHeader>(*table, index * sizeof(SectionHeader));
    };
    const SectionHeader namesHeader = sectionAt(header->e_shstrndx);
    const auto names = RangeAt(file, namesHeader.sh_offset, namesHeader.sh_size);
    if (!names)
        return std::nullopt;
    for (std::uint64_t index = 0; index < header->e_shnum; ++index) {
        const SectionHeader section = sectionAt(index);
        // A SHT_NOBITS section occupies no bytes in the file, so its offset would point at
        // unrelated data.
        if (section.sh_type != SHT_NOBITS && SectionName(*names, section.sh_name) == CORVANELLE_FIXED_FILE_INFO_SECTION)
            return BlockAt(file, section.sh_offset);
    }
    return std::nullopt;
}

std::optional<FixedFileInfo> FromElf(QByteArrayView file) {
    // Only little-endian files are read; the headers and the block are copied byte for byte into
    // native structures.
    if (file.size() < EI_NIDENT || file[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    if (file[EI_CLASS] == ELFCLASS64)
        return FromElfSection<Elf64_Ehdr, Elf64_Shdr>(file);
    if (file[EI_CLASS] == ELFCLASS32)
        return FromElfSection<Elf32_Ehdr, Elf32_Shdr>(file);
    return std::nullopt;
}

std::optional<FixedFileInfo> FirstBlockInBytes(QByteArrayView file) {
    std::uint32_t signature = FixedFileInfoSignature;
    const QByteArrayView pattern(reinterpret_cast<const char*>(&signature), sizeof signature);
    // The pattern is the signature's bytes as this machine stores them. A match that fails
    // BlockAt, with the wrong structure version or too close to the end, does not stop the search,
    // which resumes one byte later.
    for (qsizetype at = file.indexOf(pattern); at >= 0; at = file.indexOf(pattern, at + 1)) {
        if (const auto block = BlockAt(file, static_cast<std::uint64_t>(at)))
            return block;
    }
    return std::nullopt;
}

}  // namespace

std::optional<FixedFileInfo> ReadFixedFileInfo(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return std::nullopt;
    const uchar* mapped = file.map(0, file.size());
    if (mapped == nullptr)
        return std::nullopt;
    // The block is returned by value, copied out of the mapping before the QFile goes out of
    // scope.
    return FixedFileInfoFromBytes(QByteArrayView(reinterpret_cast<const char*>(mapped), file.size()));
}

std::optional<FixedFileInfo> FixedFileInfoFromBytes(QByteArrayView bytes) {
    if (bytes.startsWith(ELFMAG))
        return FromElf(bytes);
    return FirstBlockInBytes(bytes);
}

QString FileVersionText(const FixedFileInfo& block) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(block.FileVersionMS >> 16)
        .arg(block.FileVersionMS & 0xFFFF)
        .arg(block.FileVersionLS >> 16)
        .arg(block.FileVersionLS & 0xFFFF);
}
