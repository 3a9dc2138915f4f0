// The table as a host sees it: the library loaded as a host loads it (dlopen,
// or LoadLibrary on Windows), its exported symbols, and every byte of every
// record reached through GetTransInfo.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#endif

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/plugin.h"

namespace erasefx::testing {
namespace {

#if defined(_WIN32)
// The names in the export directory of the loaded library: what a host can
// resolve with GetProcAddress.
std::set<std::string> DefinedDynamicSymbols(const std::string&) {
  std::set<std::string> names;
  // A module handle is the address where Windows mapped the image, so the headers are read from
  // memory and the path is not needed here.
  const auto* base = static_cast<const uint8_t*>(Plugin().library);
  if (base == nullptr) return names;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (directory.Size == 0) return names;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
      base + directory.VirtualAddress);
  // AddressOfNames leads to an array of offsets, each leading to a NUL-terminated name, hence base
  // is added once for the array and again for each entry. A function exported by ordinal alone has
  // no entry here.
  const auto* nameOffsets =
      reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
  }
  return names;
}

bool PointsIntoPlugin(const void* address) {
  // The first flag makes the second argument an address inside a module instead of a module name;
  // the other leaves the reference count alone, so no handle needs releasing.
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const char*>(address), &module)) {
    return false;
  }
  return module == static_cast<HMODULE>(Plugin().library);
}
#else
// The names the library's dynamic symbol table defines with global or weak
// binding and default visibility: what a host can look up.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // The braces stand for the end-of-stream iterator. A file that cannot be opened gives an empty
  // image and then an empty set.
  std::vector<char> image((std::istreambuf_iterator<char>(file)), {});
  std::set<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  for (int i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    std::memcpy(&section, image.data() + header.e_shoff + i * header.e_shentsize,
                sizeof section);
    // The dynamic table is the one the loader resolves against; unlike the full symbol table, it
    // remains after stripping.
    if (section.sh_type != SHT_DYNSYM) continue;
    Elf64_Shdr strings;
    // For a symbol table section, sh_link is the section index of the string table holding its
    // names.
    std::memcpy(&strings,
                image.data() + header.e_shoff + section.sh_link * header.e_shentsize,
                sizeof strings);
    for (size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size;
         offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + section.sh_offset + offset, sizeof symbol);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined entries are the library's own imports, such as C library functions, and would
      // otherwise be listed as exports.
      if (symbol.st_shndx == SHN_UNDEF) continue;
      if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
      if (ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT) continue;
      names.insert(image.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

bool PointsIntoPlugin(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
  Dl_info own{};
  dladdr(reinterpret_cast<const void*>(Plugin().getTransInfo), &own);
  // The load base identifies the mapped object, so the address may lie anywhere in the plug-in and
  // need not match an exported symbol.
  return own.dli_fbase == info.dli_fbase;
}
#endif

struct ExpectedRecord {
  const char* name;
  const char* guid;
};

// Entry i is compared with record i, so the order matters, and so does the mix of upper and lower
// case in the GUIDs.
const ExpectedRecord kExpected[16] = {
    {"Erase", "667A322D-7351-44fd-AACC-17B0F766DA5F"},
    {"Erase_slide", "4CA4EF88-5997-41a6-AAE6-0C2226D5A96E"},
    {"Bar", "B41CF7F3-E39A-40e9-AE28-F21292EDDD03"},
    {"Drop", "136D4AD9-F8E6-44ef-8485-730F0F269FFD"},
    {"Blind", "95F00574-529C-485e-87F4-970AD90419E9"},
    {"Turn", "1B033EDA-6869-4957-AF60-323B09FB49FC"},
    {"Roll", "026C7976-00C0-4a05-A27A-E8D3372C06E7"},
    {"Roll_right_top", "1B3AF7D9-695E-4af0-9DC6-A8CFEE464DF8"},
    {"Wind", "7E154FAA-91D3-4002-AEDD-9EBA2201711E"},
    {"MoveRect_1", "F47CBE2C-CE60-40b9-B962-CABF3175E488"},
    {"MoveRect_2", "48DE56F4-D272-45b0-99AA-8F359C7FA3A7"},
    {"Linear Wipe", "FD4A4891-4E1C-4e05-B290-8195CC55E8C5"},
    {"Push", "925C36FB-9EE1-4fca-899F-549D8328F2DC"},
    {"Flash", "BF94B014-EFD7-4303-8243-76C0A29B20E7"},
    {"DoorWay", "976B2502-3B22-4dd4-AEB4-0AAA2C1E5AC8"},
    {"CrossZoom", "A679E80D-8647-4028-A366-6BFFEE34715A"},
};

// Little-endian UTF-16 of an ASCII text, at `offset` of the record bytes.
void ExpectUtf16At(const uint8_t* bytes, size_t offset, const char* text) {
  const size_t length = std::strlen(text);
  for (size_t i = 0; i < length; ++i) {
    EXPECT_EQ(bytes[offset + 2 * i], static_cast<uint8_t>(text[i]))
        << text << " unit " << i;
    EXPECT_EQ(bytes[offset + 2 * i + 1], 0) << text << " unit " << i;
  }
}

void ExpectZero(const uint8_t* bytes, size_t begin, size_t end, int index) {
  // The end is exclusive. ASSERT_EQ leaves this helper at the first nonzero byte, so a bad field
  // reports one failure and the calling test goes on.
  for (size_t i = begin; i < end; ++i) {
    ASSERT_EQ(bytes[i], 0) << "record " << index << " byte " << i;
  }
}

TEST(Exports, DynamicSymbolTableDefinesExactlyTheThreeFunctions) {
  EXPECT_EQ(DefinedDynamicSymbols(PluginPath()),
            (std::set<std::string>{"GetTransCount", "GetTransInfo",
                                   "GetTransType"}));
}

#if defined(_WIN32)
// A host may resolve the three functions by their export ordinals.
TEST(Exports, OrdinalsOneToThreeAreTheThreeFunctions) {
  const LoadedPlugin& plugin = Plugin();
  ASSERT_NE(plugin.library, nullptr);
  const auto module = static_cast<HMODULE>(plugin.library);
  // MAKEINTRESOURCEA puts the ordinal where the name pointer would go; GetProcAddress treats a
  // value that fits in the low 16 bits as an ordinal.
  const auto byOrdinal = [&](WORD ordinal) {
    return reinterpret_cast<void*>(
        GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
  };
  EXPECT_EQ(byOrdinal(1), reinterpret_cast<void*>(plugin.getTransType));
  EXPECT_EQ(byOrdinal(2), reinterpret_cast<void*>(plugin.getTransCount));
  EXPECT_EQ(byOrdinal(3), reinterpret_cast<void*>(plugin.getTransInfo));
  EXPECT_EQ(byOrdinal(4), nullptr);
}
#endif

TEST(Exports, CategoryIsOneNarrowStringAtOneAddress) {
  const LoadedPlugin& plugin = Plugin();
  ASSERT_NE(plugin.getTransType, nullptr);
  const char* first = plugin.getTransType();
  EXPECT_STREQ(first, "erase type");
  EXPECT_EQ(first, plugin.getTransType());
}

TEST(Exports, CountIsSixteen) {
  ASSERT_NE(Plugin().getTransCount, nullptr);
  EXPECT_EQ(Plugin().getTransCount(), 16);
}

TEST(Exports, GetTransInfoBounds) {
  const LoadedPlugin& plugin = Plugin();
  ASSERT_NE(plugin.getTransInfo, nullptr);
  // The indexes next to the table's ends catch an off-by-one check; the extremes catch one that
  // overflows when scaling the index by the record size.
  EXPECT_EQ(plugin.getTransInfo(-1), nullptr);
  EXPECT_EQ(plugin.getTransInfo(16), nullptr);
  EXPECT_EQ(plugin.getTransInfo(INT32_MIN), nullptr);
  EXPECT_EQ(plugin.getTransInfo(INT32_MAX), nullptr);
  const auto* first = reinterpret_cast<const uint8_t*>(plugin.getTransInfo(0));
  const auto* last = reinterpret_cast<const uint8_t*>(plugin.getTransInfo(15));
  ASSERT_NE(first, nullptr);
  // The table is one contiguous array of 1440-byte records, so the last one starts at 15 * 1440 =
  // 21600.
  EXPECT_EQ(last - first, 21600);
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(plugin.getTransInfo(i)) - first,
              i * 1440);
  }
}

TEST(Records, EveryByteAsTheHostReadsIt) {
  for (int32_t index = 0; index < 16; ++index) {
    SCOPED_TRACE(kExpected[index].name);
    // The offsets below are the record's binary layout: kind at 0, name from 4 to 136, two 8-byte
    // pointers at 136 and 144, GUID text from 152, 1440 bytes in all.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&Record(index));
    int32_t kind;
    std::memcpy(&kind, bytes, 4);
    EXPECT_EQ(kind, 2);

    const size_t nameLength = std::strlen(kExpected[index].name);
    ExpectUtf16At(bytes, 4, kExpected[index].name);
    // For "Bar" the text takes bytes 4 to 9, and bytes 10 to 135 must be zero, so leftovers after
    // the terminator fail too.
    ExpectZero(bytes, 4 + 2 * nameLength, 136, index);

    // 36 characters of two bytes each end at 152 + 72 = 224, the fixed offset the zero check below
    // starts from.
    ASSERT_EQ(std::strlen(kExpected[index].guid), 36u);
    ExpectUtf16At(bytes, 152, kExpected[index].guid);
    ExpectZero(bytes, 224, 1440, index);  // terminator at 224, then zero fill

    // The two pointer slots hold either nothing yet or a function of the
    // plug-in's own.
    for (size_t slot : {136u, 144u}) {
      const void* entry;
      std::memcpy(&entry, bytes + slot, sizeof entry);
      if (entry != nullptr) {
        EXPECT_TRUE(PointsIntoPlugin(entry)) << "slot " << slot;
      }
    }
  }
}

TEST(Records, LongestNameEndsInsideItsField) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&Record(kRollRightTop));
  ExpectUtf16At(bytes, 4, "Roll_right_top");
  // 14 characters take 28 bytes, so the zeros start at byte 32 and leave room for the terminator
  // before 136.
  ExpectZero(bytes, 4 + 28, 136, kRollRightTop);
}

TEST(Records, EraseCarriesBothRenderers) {
  // The per-record test accepts null slots, so a missing Erase renderer would pass there; it fails
  // here.
  EXPECT_NE(Record(kErase).yuvEntry, nullptr);
  EXPECT_NE(Record(kErase).rgbEntry, nullptr);
}

}  // namespace
}  // namespace erasefx::testing
