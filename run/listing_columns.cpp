#include "run/listing_columns.h"

namespace gbtrox {

std::string BankAddressListingHeader(std::string_view rom_path, const ListingOptions& options,
                                     int bank_digits) {
  ListingOptions rest = options;
  rest.Hex = false;
  std::string header = ListingHeader(rom_path, rest);
  if (options.Hex) {
    // The title line is the third: after the path's line and an empty one.
    const std::size_t titles = header.find(kLineEnd) + 2 * kLineEnd.size();
    std::string title = "ADDRESS";
    title.resize(static_cast<std::size_t>(bank_digits) + 6, ' ');
    header.insert(titles, title);
  }
  return header;
}

char* WriteBankAddress(std::int64_t offset, int bank_digits, char* out) {
  const BankAddress where = BankAddressOf(offset);
  out = WriteHex(where.bank, bank_digits, out);
  *out++ = ':';
  return WriteHex(where.address, 4, out);
}

}  // namespace gbtrox
