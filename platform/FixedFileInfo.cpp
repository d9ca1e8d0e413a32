#include "FixedFileInfo.h"

#include <QByteArrayView>
#include <QFile>

#include <elf.h>

#include <cstring>
#include <string_view>

namespace {

std::optional<FixedFileInfo> BlockAt(QByteArrayView file, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(file.size()) || file.size() - offset < sizeof(FixedFileInfo))
        return std::nullopt;
    FixedFileInfo block;
    std::memcpy(&block, file.data() + offset, sizeof block);
    if (block.Signature != FixedFileInfoSignature || block.StructVersion != FixedFileInfoStructVersion)
        return std::nullopt;
    return block;
}

template <typename Header>
std::optional<Header> HeaderAt(QByteArrayView file, std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(file.size()) || file.size() - offset < sizeof(Header))
        return std::nullopt;
    Header header;
    std::memcpy(&header, file.data() + offset, sizeof header);
    return header;
}

// The name of a section, bounded by the section-name table.
std::string_view SectionName(QByteArrayView file, std::uint64_t namesOffset, std::uint64_t namesSize,
                             std::uint64_t nameIndex) {
    if (nameIndex >= namesSize || namesOffset + namesSize > static_cast<std::uint64_t>(file.size()))
        return {};
    const char* start = file.data() + namesOffset + nameIndex;
    return std::string_view(start, strnlen(start, namesSize - nameIndex));
}

template <typename FileHeader, typename SectionHeader>
std::optional<FixedFileInfo> FromElfSection(QByteArrayView file) {
    const auto header = HeaderAt<FileHeader>(file, 0);
    if (!header || header->e_shentsize != sizeof(SectionHeader) || header->e_shstrndx >= header->e_shnum)
        return std::nullopt;
    const auto sectionAt = [&](std::uint64_t index) {
        return HeaderAt<SectionHeader>(file, header->e_shoff + index * sizeof(SectionHeader));
    };
    const auto names = sectionAt(header->e_shstrndx);
    if (!names)
        return std::nullopt;
    for (std::uint64_t index = 0; index < header->e_shnum; ++index) {
        const auto section = sectionAt(index);
        if (!section)
            return std::nullopt;
        if (section->sh_type != SHT_NOBITS &&
            SectionName(file, names->sh_offset, names->sh_size, section->sh_name) == CORVANELLE_FIXED_FILE_INFO_SECTION)
            return BlockAt(file, section->sh_offset);
    }
    return std::nullopt;
}

std::optional<FixedFileInfo> FromElf(QByteArrayView file) {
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
    const QByteArrayView bytes(reinterpret_cast<const char*>(mapped), file.size());
    if (bytes.startsWith(ELFMAG))
        return FromElf(bytes);
    return FirstBlockInBytes(bytes);
}
