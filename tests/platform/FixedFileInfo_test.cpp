#include "FixedFileInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <elf.h>

#include <iterator>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Offsets near this value make offset-plus-size sums wrap around.
constexpr std::uint64_t Top = std::numeric_limits<std::uint64_t>::max();

template <typename Value>
void Append(QByteArray& bytes, const Value& value) {
    // Appends the value's raw in-memory bytes, with no conversion.
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A small 64-bit ELF file: header, the section-name table, a version section holding the
// block of 2.5.0.118, then three section headers (none, names, version). Each field that a
// hostile file could set is open to change before the bytes are made.
struct TinyElf {
    // Index 0 is the empty name and .shstrtab sits at index 1. The version section's name follows
    // at 1 + 9 + 1 = 11, which is the sh_name of sections[2]. sizeof includes the literal's final
    // terminator.
    static constexpr char Names[] = "\0.shstrtab\0" CORVANELLE_FIXED_FILE_INFO_SECTION;
    static constexpr std::uint64_t NamesOffset = sizeof(Elf64_Ehdr);
    // The header is at 0, the names at 64, the block right after the names and the section table
    // last. Each offset follows from the sizes before it.
    static constexpr std::uint64_t BlockOffset = NamesOffset + sizeof Names;
    static constexpr std::uint64_t TableOffset = BlockOffset + sizeof(FixedFileInfo);

    Elf64_Ehdr header{};
    Elf64_Shdr sections[3]{};

    TinyElf() {
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = ET_EXEC;
        header.e_ehsize = sizeof(Elf64_Ehdr);
        header.e_shoff = TableOffset;
        header.e_shentsize = sizeof(Elf64_Shdr);
        header.e_shnum = 3;
        header.e_shstrndx = 1;
        // Section 0 stays all zero. Section 1 is the name table and section 2 the allocated
        // version section; each points at its offset and size.
        sections[1] = {1, SHT_STRTAB, 0, 0, NamesOffset, sizeof Names, 0, 0, 1, 0};
        sections[2] = {11, SHT_PROGBITS, SHF_ALLOC, 0, BlockOffset, sizeof(FixedFileInfo), 0, 0, 4, 0};
    }

    QByteArray Bytes() const {
        QByteArray bytes;
        Append(bytes, header);
        bytes.append(Names, sizeof Names);
        // The bytes must be appended in the order of the offsets above, since nothing else places
        // them.
        Append(bytes, MakeFixedFileInfo(2, 5, 0, 118));
        for (const Elf64_Shdr& section : sections)
            Append(bytes, section);
        return bytes;
    }
};

// The 192 bytes of a header and two section headers, the second one the name table.
QByteArray HeaderAndNameTable(std::uint64_t namesOffset, std::uint64_t namesSize) {
    // A header directly followed by two section headers and no name data: 64 + 2 × 64 = 192 bytes.
    // Any name range must be judged against that size.
    TinyElf elf;
    elf.header.e_shoff = sizeof(Elf64_Ehdr);
    elf.header.e_shnum = 2;
    elf.sections[1].sh_offset = namesOffset;
    elf.sections[1].sh_size = namesSize;
    QByteArray bytes;
    Append(bytes, elf.header);
    Append(bytes, elf.sections[0]);
    Append(bytes, elf.sections[1]);
    return bytes;
}

QByteArray WithBlockAt(std::uint64_t offset, std::uint64_t size = sizeof(FixedFileInfo)) {
    TinyElf elf;
    elf.sections[2].sh_offset = offset;
    elf.sections[2].sh_size = size;
    return elf.Bytes();
}

QByteArray WithNameIndex(std::uint32_t index) {
    TinyElf elf;
    elf.sections[2].sh_name = index;
    return elf.Bytes();
}

QByteArray WithTable(std::uint64_t offset, std::uint16_t count) {
    TinyElf elf;
    elf.header.e_shoff = offset;
    elf.header.e_shnum = count;
    return elf.Bytes();
}

QByteArray WithNameTable(std::uint64_t offset, std::uint64_t size) {
    TinyElf elf;
    elf.sections[1].sh_offset = offset;
    elf.sections[1].sh_size = size;
    return elf.Bytes();
}

// A 32-bit header whose section table lies past the end of the file.
QByteArray Elf32WithTableOutside() {
    // Its table would start near the 32-bit top with 65535 entries, far past this 52-byte file.
    Elf32_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS32;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_shoff = 0xFFFFFFF0u;
    header.e_shentsize = sizeof(Elf32_Shdr);
    header.e_shnum = 0xFFFF;
    header.e_shstrndx = 1;
    QByteArray bytes;
    Append(bytes, header);
    return bytes;
}

// Bytes as in a PE file: the block's signature where the block no longer fits.
QByteArray SignatureCutShort() {
    // MZ, 100 zero bytes, then all but the last byte of a block. The block begins but cannot be
    // read whole.
    QByteArray bytes("MZ");
    bytes.append(100, '\0');
    const FixedFileInfo block = MakeFixedFileInfo(2, 5, 0, 118);
    bytes.append(reinterpret_cast<const char*>(&block), sizeof block - 1);
    return bytes;
}

// Returns an empty array if the program cannot be opened.
QByteArray OwnProgram() {
    QFile program(QStringLiteral("/proc/self/exe"));
    return program.open(QIODevice::ReadOnly) ? program.readAll() : QByteArray();
}

bool IsVersion2_5_0_118(const std::optional<FixedFileInfo>& block) {
    // The most significant word packs 2 << 16 | 5, and the least packs 0 << 16 | 118, which is
    // 118.
    return block && block->FileVersionMS == ((2u << 16) | 5u) && block->FileVersionLS == 118u;
}

class FixedFileInfoTest : public ::testing::Test {
protected:
    // Truncates and rewrites one fixed file each time, so every case reads only its own bytes.
    std::optional<FixedFileInfo> ReadFile(const QByteArray& bytes) {
        const QString path = folder.filePath(QStringLiteral("program"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return ReadFixedFileInfo(path);
    }

    QTemporaryDir folder;
};

TEST_F(FixedFileInfoTest, ReadsTheBlockOfARealProgramAndOfWellFormedFiles) {
    EXPECT_TRUE(IsVersion2_5_0_118(ReadFixedFileInfo(QStringLiteral("/proc/self/exe"))));
    EXPECT_TRUE(IsVersion2_5_0_118(ReadFile(TinyElf().Bytes())));
    // The block sits at offset 2 + 101 = 103, which is not aligned, and is followed by 7 padding
    // bytes.
    QByteArray portable("MZ");
    portable.append(101, '\x90');
    Append(portable, MakeFixedFileInfo(2, 5, 0, 118));
    portable.append(7, '\0');
    EXPECT_TRUE(IsVersion2_5_0_118(ReadFile(portable)));
}

TEST_F(FixedFileInfoTest, MalformedFilesGiveNoVersion) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray elf = TinyElf().Bytes();
    // Each case breaks one bound the reader must check: sums wrapping past 2^64, ranges running
    // past the end, name indexes past the table, and files cut short. For example, Top - 15 plus
    // 32 wraps to 16, which falls inside the 192-byte file.
    const std::vector<Case> cases = {
        {"name table whose end wraps around (192 bytes)", HeaderAndNameTable(Top - 15, 32)},
        {"name table far past the end", HeaderAndNameTable(Top / 2, 32)},
        {"name table one byte too long", WithNameTable(TinyElf::NamesOffset, static_cast<std::uint64_t>(elf.size()))},
        {"name table at a wrapping place", WithNameTable(Top, 2)},
        {"section table whose end wraps around", WithTable(Top - 63, 3)},
        {"section table past the end of the file", WithTable(TinyElf::TableOffset, 400)},
        {"section table starting past the end", WithTable(static_cast<std::uint64_t>(elf.size()) + 1, 3)},
        {"name index past the name table", WithNameIndex(4000)},
        {"name index at a wrapping place", WithNameIndex(0xFFFFFFFFu)},
        {"version block cut short by the end", WithBlockAt(static_cast<std::uint64_t>(elf.size()) - 20)},
        {"version block at a wrapping place", WithBlockAt(Top - 10)},
        {"version block past the end", WithBlockAt(Top / 3)},
        {"header cut short", elf.left(40)},
        {"header alone", elf.left(sizeof(Elf64_Ehdr))},
        {"table cut short", elf.left(elf.size() - 1)},
        {"32-bit header with its table outside", Elf32WithTableOutside()},
        {"magic number alone", QByteArray(ELFMAG)},
        {"signature without room for the block", SignatureCutShort()},
        {"empty file", QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReadFile(c.bytes)) << c.name;
    // A missing file and a folder both give no block.
    EXPECT_FALSE(ReadFixedFileInfo(folder.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(ReadFixedFileInfo(folder.path()));
}

// Random changes to the header and the section table of a real program, and random cuts:
// single bytes, and whole 64-bit fields set to values near the edges (0, the file's size,
// the largest values) where sums wrap around. Whatever the reader answers, it reads nothing
// outside the bytes (under AddressSanitizer any such read stops the test).
TEST(FixedFileInfo, RandomlyDamagedProgramsAreReadSafely) {
    QByteArray program = OwnProgram();
    ASSERT_GT(program.size(), static_cast<qsizetype>(sizeof(Elf64_Ehdr)));
    Elf64_Ehdr header;
    std::memcpy(&header, program.constData(), sizeof header);
    const auto tableStart = static_cast<qsizetype>(header.e_shoff);
    const auto tableSize = static_cast<qsizetype>(header.e_shnum) * static_cast<qsizetype>(sizeof(Elf64_Shdr));
    // The program's own section table must lie inside the file and start at a multiple of 8, so
    // each 8-byte step from tableStart lands on a whole field.
    ASSERT_LE(tableStart + tableSize, program.size());
    ASSERT_EQ(tableStart % 8, 0);

    // The seed is printed, and repeated in the final message, so a failing run can be replayed
    // with that seed.
    const unsigned seed = std::random_device{}();
    std::printf("random seed %u\n", seed);
    std::mt19937_64 random(seed);
    const auto pick = [&](qsizetype from, qsizetype count) {
        return from + static_cast<qsizetype>(random() % static_cast<std::uint64_t>(count));
    };
    // Returns a value within 511 of one of six edges: 0, a small number, just below or above the
    // file size, just below the top, or around half the top.
    const auto edgeValue = [&]() -> std::uint64_t {
        const std::uint64_t near = random() % 512;
        const std::uint64_t size = static_cast<std::uint64_t>(program.size());
        const std::uint64_t edges[] = {0, near, size - near, size + near, Top - near, Top / 2 + near};
        return edges[random() % std::size(edges)];
    };
    char* bytes = program.data();
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::pair<qsizetype, std::uint64_t>> saved;
        // One to four changes per round, each field's old word saved before it is changed.
        for (unsigned change = 0, changes = 1 + random() % 4; change < changes; ++change) {
            const bool inHeader = random() % 4 == 0;
            // Header words are taken at offsets 24 to 56, since pick(3, 5) gives 3 to 7; otherwise
            // any word of the section table.
            const qsizetype field = inHeader ? 8 * pick(3, 5) : tableStart + 8 * pick(0, tableSize / 8);
            std::uint64_t value;
            std::memcpy(&value, bytes + field, sizeof value);
            saved.emplace_back(field, value);
            // Half the time one random byte of the word changes; otherwise the whole word is set
            // to an edge value.
            if (random() % 2) {
                bytes[field + pick(0, 8)] = static_cast<char>(random());
            } else {
                const std::uint64_t edge = edgeValue();
                std::memcpy(bytes + field, &edge, sizeof edge);
            }
        }
        // Every tenth round the damaged bytes are also cut at a random length. Results are
        // ignored: only reads out of bounds would fail.
        if (round % 10 == 0)
            FixedFileInfoFromBytes(program.left(pick(0, program.size())));
        else
            FixedFileInfoFromBytes(program);
        // Restores in reverse order, so a field changed twice in one round gets its first saved
        // value back.
        for (auto restore = saved.rbegin(); restore != saved.rend(); ++restore)
            std::memcpy(bytes + restore->first, &restore->second, sizeof restore->second);
    }
    // After 5000 rounds the bytes must read as at the start, which shows the restoring put every
    // byte back.
    EXPECT_TRUE(IsVersion2_5_0_118(FixedFileInfoFromBytes(program))) << "seed " << seed;
}

}  // namespace
