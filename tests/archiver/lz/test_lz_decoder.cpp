// Reference decoding for the encoder tests; see the header. Everything here is deliberately naive.
#include "test_lz_decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

namespace kvr::test {

namespace {

// Thrown for any malformed stream; DecodeEntry catches it and turns its message into the Error()
// string, so the decoding code can stop anywhere without checking return values.
struct Invalid : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the packed stream most significant bit first out of 32-bit little-endian words: with bytes
// 00 00 00 80 the first bit read is 1. A bit is readable only if its whole 4-byte word is present,
// so the stream must be a multiple of 4 bytes.
class Bits {
 public:
  explicit Bits(std::span<const uint8_t> data) : data_(data) {}
  // The first bit read becomes the highest of the n bits; n of 0 returns 0 without touching the
  // stream.
  uint32_t Read(unsigned n) {
    uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i) value = (value << 1) | Bit();
    return value;
  }
  uint32_t Bit() {
    const uint64_t word = position_ / 32;
    const unsigned bit = 31 - unsigned(position_ % 32);
    if (word * 4 + 4 > data_.size()) throw Invalid("read past the packed data");
    const uint32_t w = uint32_t(data_[word * 4]) | uint32_t(data_[word * 4 + 1]) << 8 |
                       uint32_t(data_[word * 4 + 2]) << 16 | uint32_t(data_[word * 4 + 3]) << 24;
    ++position_;
    return (w >> bit) & 1;
  }

 private:
  std::span<const uint8_t> data_;
  uint64_t position_ = 0;
};

// Canonical code decoded one bit at a time: per length, the codes run in symbol order.
class Code {
 public:
  // Each nonzero length l claims 2^(maxBits-l) of a 2^maxBits code space, and the total must be
  // exactly full. So an all-zero table, or one symbol alone with length 1, is rejected. Symbols
  // are then listed by length and, within a length, by symbol number, which is the canonical
  // order.
  void Build(const std::vector<unsigned>& lengths, unsigned maxBits) {
    uint64_t space = 0;
    count_.assign(17, 0);
    for (unsigned l : lengths) {
      if (l > maxBits || l > 16) throw Invalid("code length too long");
      if (l != 0) space += uint64_t(1) << (maxBits - l);
      count_[l]++;
    }
    if (space != (uint64_t(1) << maxBits)) throw Invalid("incomplete or over-full code");
    symbols_.clear();
    for (unsigned len = 1; len <= 16; ++len)
      for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] == len) symbols_.push_back(unsigned(s));
    maxBits_ = maxBits;
  }
  // Tracks the first canonical code of each length. With lengths {1,2,2}, bit 0 gives symbol 0;
  // bits 1 then 0 give code 2, which is first for length 2, so the result is symbols_[1]. When
  // code is below first, the unsigned subtraction wraps to a huge value and the test fails.
  unsigned Decode(Bits& in) const {
    uint32_t code = 0, first = 0, index = 0;
    for (unsigned len = 1; len <= maxBits_; ++len) {
      code |= in.Bit();
      const uint32_t count = count_[len];
      if (code - first < count) return symbols_[index + code - first];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    throw Invalid("no symbol");
  }

 private:
  std::vector<uint32_t> count_;
  std::vector<unsigned> symbols_;
  unsigned maxBits_ = 0;
};

// Length slots shared by repeat and long matches: base plus kLengthBits extra bits, with 8 plain
// slots and then 1 to 5 bits. For example, long symbol 295 is slot 9, base 10 plus one bit, plus
// 4, giving 14 or 15.
constexpr unsigned kLengthBase[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  16,
                                      20, 24, 32, 40, 48, 64, 80, 96, 128, 160, 192, 224};
constexpr unsigned kLengthBits[24] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5};
// Distance classes of length-2 matches: symbol 262+k gives kShortBase[k] plus kShortBits[k] bits
// plus 1, so k=0 covers 1..4 and k=7 covers 193..256.
constexpr unsigned kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr unsigned kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Undoes the delta filter with adaptive predictors. A channel keeps its recent bytes (p) or words
// (q), and per candidate predictor a histogram of the values that predictor would have produced.
// The histograms drive the next choice of predictor. The state lasts across Apply calls.
struct Delta {
  struct Channel {
    unsigned hist[9][256];
    uint8_t p[8];
    unsigned wide[6][256];
    uint16_t q[3];
    unsigned predictor, mask, count;
  };
  Channel ch[4];
  unsigned type = 0, channels = 0;

  void Start(unsigned t, unsigned c, unsigned initial) {
    type = t;
    channels = c;
    for (auto& k : ch) {
      std::fill(&k.hist[0][0], &k.hist[0][0] + 9 * 256, 0u);
      std::fill(&k.wide[0][0], &k.wide[0][0] + 6 * 256, 0u);
      std::fill(k.p, k.p + 8, 0);
      std::fill(k.q, k.q + 3, 0);
      k.predictor = initial;
      k.mask = 255;
      k.count = 0;
    }
  }
  static unsigned Distinct(const unsigned* h) {
    unsigned n = 0;
    for (int i = 0; i < 256; ++i) n += h[i] != 0;
    return n;
  }
  // Predictor 0 passes x through; predictor k gives p[k-1] minus x. After each byte with count &
  // mask equal to mask (first after 256 bytes), the candidate with the fewest distinct values
  // wins, with ties going to the lower index. Keeping the same choice widens the interval (mask
  // 2m+1, capped at 4095). A change resets it to 512 bytes.
  static uint8_t Byte(Channel& c, uint8_t x, unsigned candidates, unsigned keep) {
    const uint8_t v = c.predictor == 0 ? x : uint8_t(c.p[c.predictor - 1] - x);
    c.hist[0][v]++;
    for (unsigned k = 1; k < candidates; ++k) c.hist[k][uint8_t(c.p[k - 1] - v)]++;
    for (unsigned k = keep - 1; k > 0; --k) c.p[k] = c.p[k - 1];
    c.p[0] = v;
    if ((c.count & c.mask) == c.mask) {
      unsigned best = 0, fewest = Distinct(c.hist[0]);
      for (unsigned k = 1; k < candidates; ++k)
        if (Distinct(c.hist[k]) < fewest) fewest = Distinct(c.hist[k]), best = k;
      c.mask = best == c.predictor ? (2 * c.mask + 1) & 0xFFF : 511;
      c.predictor = best;
      std::fill(&c.hist[0][0], &c.hist[0][0] + 9 * 256, 0u);
    }
    c.count++;
    return v;
  }
  // Word mode compares three previous words by the distinct high and low bytes of their
  // differences and switches every 256 words, since mask never changes here. A starting predictor
  // above 2 passes words through until the first switch.
  static uint16_t Word(Channel& c, uint16_t x) {
    const uint16_t v = c.predictor <= 2 ? uint16_t(c.q[c.predictor] - x) : x;
    for (unsigned k = 0; k < 3; ++k) {
      const uint16_t d = uint16_t(c.q[k] - v);
      c.wide[2 * k][d >> 8]++;
      c.wide[2 * k + 1][d & 255]++;
    }
    c.q[2] = c.q[1];
    c.q[1] = c.q[0];
    c.q[0] = v;
    if ((c.count & c.mask) == c.mask) {
      unsigned best = 1, fewest = ~0u;
      for (unsigned k = 1; k <= 3; ++k) {
        const unsigned sum = Distinct(c.wide[2 * (k - 1)]) + Distinct(c.wide[2 * (k - 1) + 1]);
        if (sum < fewest) fewest = sum, best = k;
      }
      c.predictor = best - 1;
      std::fill(&c.wide[0][0], &c.wide[0][0] + 6 * 256, 0u);
    }
    c.count++;
    return v;
  }
  // Type 0 interleaves 1 to 4 channels by position within this call, leaving the last n % channels
  // bytes as they are: with n 10 and 4 channels, 8 are decoded. Type 1 skips an odd trailing byte.
  // Any other channel count or type changes nothing.
  void Apply(uint8_t* b, size_t n) {
    if (type == 0) {
      if (channels < 1 || channels > 4) return;
      for (size_t i = 0; i < n - n % channels; ++i) b[i] = Byte(ch[i % channels], b[i], 5, 4);
    } else if (type == 2) {
      for (size_t i = 0; i < n; ++i) b[i] = Byte(ch[0], b[i], 9, 8);
    } else if (type == 1) {
      for (size_t i = 0; i + 1 < n; i += 2) {
        const uint16_t v = Word(ch[0], uint16_t(b[i] | b[i + 1] << 8));
        b[i] = uint8_t(v);
        b[i + 1] = uint8_t(v >> 8);
      }
    }
  }
};

// Undoes the image filter over 24-bit pixels, reading residuals from src and writing pixels to t.
// Up and the neighbours above are found stride bytes back within this call's buffer only. Byte for
// byte, one predictor from none/up/left/average/Paeth is used, and each one's error is summed to
// choose the next.
struct Image {
  unsigned e[5] = {};
  unsigned predictor = 0, initial = 0, maxPeriod = 0, grow = 0;
  uint64_t stride = 0;
  int32_t period = 0, counter = 0;

  // Folds a byte difference to its distance from zero: -3 becomes 253 and then 3.
  static unsigned Mag(int y) {
    y &= 255;
    return y < 128 ? unsigned(y) : unsigned(256 - y);
  }
  void Apply(const uint8_t* src, uint8_t* t, size_t n) {
    for (size_t i = 0; i < std::min<size_t>(n, 3); ++i) t[i] = src[i];
    if (n <= 3) return;
    for (size_t i = 3; i < n; ++i) {
      const int64_t j = int64_t(i) - int64_t(stride);
      const int left = t[i - 3];
      const int up = j >= 0 ? t[j] : left;
      int avg = left, paeth = left;
      if (j >= 3) {
        avg = (t[j] + left) / 2;
        const int ul = t[j - 3], u = t[j];
        const int p = left + u - ul;
        const int dl = std::abs(p - left), du = std::abs(p - u), dul = std::abs(p - ul);
        paeth = (dl <= du && dl <= dul) ? left : (du <= dul ? u : ul);
      }
      const int preds[5] = {0, up, left, avg, paeth};
      const int x = (preds[predictor] + src[i]) & 255;
      t[i] = uint8_t(x);
      for (int k = 0; k < 5; ++k) e[k] += Mag(x - preds[k]);
      // The check comes before counter++, so with a fresh state the first choice falls on the byte
      // after the first period bytes. Repeating the same predictor with grow 1 lengthens the
      // period by initial up to maxPeriod. A change goes back to initial.
      if (counter >= period) {
        unsigned best = 0;
        for (unsigned k = 1; k < 5; ++k)
          if (e[k] < e[best]) best = k;
        period = (best == predictor && grow == 1)
                     ? int32_t(std::min<uint64_t>(uint64_t(period) + initial, maxPeriod))
                     : int32_t(initial);
        predictor = best;
        std::fill(e, e + 5, 0u);
        counter = 0;
      }
      counter++;
    }
  }
};

// Carry-less range decoder whose bytes come through the same Bits stream, so modelled data need
// not be byte-aligned. Start loads four bytes into code.
struct RangeDecoder {
  Bits* in = nullptr;
  uint32_t low = 0, code = 0, range = 0xFFFFFFFF;
  void Start() {
    low = 0, code = 0, range = 0xFFFFFFFF;
    for (int i = 0; i < 4; ++i) code = (code << 8) | in->Read(8);
  }
  // Shifts out a byte while low and low+range share their top byte. If they differ but range has
  // fallen below 2^16, range is cut to the distance to the next 64 KiB boundary so that the top
  // bytes then agree.
  void Normalize() {
    for (;;) {
      if ((low ^ (low + range)) >= (1u << 24)) {
        if (range >= (1u << 16)) return;
        range = (0 - low) & 0xFFFF;
      }
      code = (code << 8) | in->Read(8);
      low <<= 8;
      range <<= 8;
    }
  }
};

// Adaptive order-0 model: every byte value starts at 8 of a total of 2048 and gains 8 each time it
// is decoded. Once the total passes 4096, every count is halved, rounding up, so none reaches
// zero.
struct Model {
  std::vector<uint32_t> freq = std::vector<uint32_t>(256, 8);
  uint32_t total = 2048;
  void Reset() {
    std::fill(freq.begin(), freq.end(), 8u);
    total = 2048;
  }
  // Finds the symbol whose cumulative interval holds f by a linear scan. On a fresh model, f=20
  // passes counts 8 and 8 and lands on symbol 2, which starts at 16. A range that divides to 0
  // makes f equal to total and is rejected.
  unsigned Decode(RangeDecoder& rc) {
    rc.range /= total;
    const uint32_t f = rc.range == 0 ? total : (rc.code - rc.low) / rc.range;
    if (f >= total) throw Invalid("model count out of range");
    uint32_t start = 0;
    unsigned s = 0;
    while (start + freq[s] <= f) start += freq[s++];
    rc.low += start * rc.range;
    rc.range *= freq[s];
    rc.Normalize();
    freq[s] += 8;
    total += 8;
    if (total > 4096) {
      total = 0;
      for (auto& v : freq) total += (v -= v / 2);
    }
    return s;
  }
};

}  // namespace

// size is the power-of-two window; writePos is the next byte to write, and flushPos the first byte
// not yet passed to out. Solid entries keep both, together with the window contents.
struct TestLzDecoder::Impl {
  // Window and output path.
  uint32_t size = 0, writePos = 0, flushPos = 0;
  std::vector<uint8_t> window;
  bool used = false;
  int64_t toWrite = 0;
  std::vector<uint8_t>* out = nullptr;
  // Filter state.
  unsigned filterWord = 0;
  bool active = false, pending = false;
  uint32_t startOffset = 0, passed = 0;
  uint32_t x86Position = 0, x86Bound = 0;
  Delta delta, blockDelta;
  Image image;
  std::string error;
  StreamUsage usage;
  // Per entry.
  uint32_t reps[4] = {}, lastRepLength = 0, lastRepDistance = 0, lastDistance = 0;
  int64_t symbolsLeft = 0;
  Code pre, mainA, mainB, repLength, slot, low;
  bool lowBits = false, twoMain = false;
  unsigned threshold = 0;
  std::vector<uint32_t> slotBase;
  std::vector<unsigned> slotBits;
  unsigned slotCount = 0;
  Model models[4];

  // Blocks under 256 bytes are left alone but still advance the entry position. The last 7 bytes
  // of a block are never scanned. A stored operand in (0, bound) becomes relative by subtracting
  // the absolute position: at position 100 with bound 5000, 4900 becomes 4800. A negative operand
  // above -position gets bound added. INT32_MIN, INT32_MAX and other values stay as they are.
  void X86(uint8_t* b, size_t n) {
    if (n < 256) {
      x86Position += uint32_t(n);
      return;
    }
    for (size_t i = 0; i < n - 7;) {
      if (b[i] != 0xE8) {
        ++i;
        continue;
      }
      const int32_t v = int32_t(uint32_t(b[i + 1]) | uint32_t(b[i + 2]) << 8 | uint32_t(b[i + 3]) << 16 |
                                uint32_t(b[i + 4]) << 24);
      const int64_t p = int64_t(x86Position) + int64_t(i);
      int64_t r = v;
      if (v == INT32_MIN || v == INT32_MAX) {
      } else if (0 < v && v < int32_t(x86Bound)) {
        r = int64_t(v) - p;
      } else if (0 < -int64_t(v) && -int64_t(v) < p) {
        r = int64_t(v) + int64_t(x86Bound);
      }
      const uint32_t s = uint32_t(r);
      for (int k = 0; k < 4; ++k) b[i + 1 + size_t(k)] = uint8_t(s >> (8 * k));
      i += 5;
    }
    x86Position += uint32_t(n);
  }

  // Delta or image decoding starts only startOffset bytes into the entry's output. Earlier blocks
  // go out unfiltered, and the block holding the start is filtered from offset k. Delta takes
  // precedence if both bits are set. The x86 step then runs over the whole block.
  void WriteBlock(const uint8_t* src, size_t n) {
    std::vector<uint8_t> buf(src, src + n);
    if (active && n > 0) {
      size_t k = 0;
      bool filter = true;
      if (pending) {
        const int64_t s = int64_t(passed) + int64_t(n);
        if (int32_t(uint32_t(s)) <= int32_t(startOffset)) {
          passed = uint32_t(s);
          filter = false;
        } else {
          pending = false;
          k = startOffset - passed;
        }
      }
      if (filter) {
        if (filterWord & 4) {
          delta.Apply(buf.data() + k, n - k);
        } else if (filterWord & 8) {
          image.Apply(src + k, buf.data() + k, n - k);
        }
      }
    }
    if (filterWord & 2) X86(buf.data(), n);
    out->insert(out->end(), buf.begin(), buf.end());
  }

  // Output leaves in blocks that end at the window end or where decoding ends, and the filters
  // work on these blocks. When flushPos and writePos are both at size, a full window of new bytes
  // has been written since the last flush, so all of it goes out.
  void Flush() {
    if (toWrite <= 0) return;
    if (writePos == size && flushPos == size) {
      WriteBlock(window.data(), size);
      flushPos = 0;
      toWrite -= size;
      return;
    }
    if (writePos < flushPos) {
      WriteBlock(window.data() + flushPos, size - flushPos);
      toWrite -= size - flushPos;
      WriteBlock(window.data(), writePos);
      toWrite -= writePos;
    } else {
      WriteBlock(window.data() + flushPos, writePos - flushPos);
      toWrite -= writePos - flushPos;
    }
    flushPos = writePos;
  }

  // Flushing before masking writePos makes every block end exactly at the window end. The mask
  // needs size to be a power of two.
  void Put(uint8_t b) {
    window[writePos++] = b;
    if (writePos >= size) Flush();
    writePos &= size - 1;
  }
  // Copies byte by byte so that overlapping copies repeat: distance 1 and length 5 repeat the last
  // byte five times.
  void Copy(uint32_t length, uint32_t distance) {
    for (uint32_t i = 0; i < length; ++i) Put(window[(writePos - distance) & (size - 1)]);
  }
  // Pushes the distance to the front even when it came from a repeat slot, and the old copy stays.
  // Repeating slot 2 of {10,20,30,40} gives {30,10,20,30}.
  void Match(uint32_t length, uint32_t distance) {
    reps[3] = reps[2], reps[2] = reps[1], reps[1] = reps[0], reps[0] = distance;
    Copy(length, distance);
    lastDistance = distance;
  }

  // Pre-code symbols 0 to 15 are lengths; 16 repeats the previous length 3 to 6 times; 17 and 18
  // give runs of 3 to 10 and 11 to 138 zeros. Runs are clipped at n.
  void ReadWithPre(Bits& in, Code& table, unsigned n) {
    std::vector<unsigned> lengths(n, 0);
    unsigned i = 0;
    while (i < n) {
      const unsigned x = pre.Decode(in);
      if (x < 16) {
        lengths[i++] = x;
      } else if (x == 16) {
        if (i == 0) throw Invalid("repeat at the start");
        const unsigned r = in.Read(2) + 3, prev = lengths[i - 1];
        for (unsigned k = 0; k < r && i < n; ++k) lengths[i++] = prev;
      } else {
        const unsigned r = x == 17 ? in.Read(3) + 3 : in.Read(7) + 11;
        for (unsigned k = 0; k < r && i < n; ++k) lengths[i++] = 0;
      }
    }
    table.Build(lengths, 15);
  }
  // Each length after the first 4-bit one is coded against the previous one: 0 keeps it, 10 adds
  // 1, 110x subtracts 1 or adds 2, and 111 is followed by a new 4-bit length.
  void ReadDelta(Bits& in, Code& table, unsigned n) {
    std::vector<unsigned> lengths(n);
    int l = int(in.Read(4));
    lengths[0] = unsigned(l);
    for (unsigned i = 1; i < n; ++i) {
      if (in.Read(1) == 0) {
      } else if (in.Read(1) == 0) {
        l += 1;
      } else if (in.Read(1) == 0) {
        l = in.Read(1) == 0 ? l - 1 : l + 2;
      } else {
        l = int(in.Read(4));
      }
      if (l < 0 || l > 15) throw Invalid("delta length out of range");
      lengths[i] = unsigned(l);
    }
    table.Build(lengths, 15);
  }
  void ReadPre(Bits& in) {
    std::vector<unsigned> lengths(19);
    for (auto& l : lengths) l = in.Read(4);
    pre.Build(lengths, 7);
  }

  // Returns the bytes a modelled block produced, or -1 after a Huffman block header.
  int64_t ReadHeader(Bits& in) {
    // Modelled block: length bytes are coded by m interleaved models that are reset for each
    // block, plus length % m raw trailing bytes, then delta-decoded in place. With length 10 and m
    // 4, 8 bytes are coded and 2 are raw. The block may not wrap the window.
    if (in.Read(1) == 1) {
      const unsigned wide = in.Read(1), predictor = in.Read(3), f = in.Read(2) + 1, m = in.Read(2) + 1;
      const uint32_t length = in.Read(15);
      usage.modelledBlocks++;
      usage.wideModelledBlocks += wide;
      if (writePos + length > size) throw Invalid("modelled block past the window end");
      RangeDecoder rc;
      rc.in = &in;
      for (unsigned i = 0; i < m; ++i) models[i].Reset();
      rc.Start();
      uint8_t* target = window.data() + writePos;
      const uint32_t coded = length - length % m;
      for (uint32_t i = 0; i < coded; ++i) target[i] = uint8_t(models[i % m].Decode(rc));
      for (uint32_t i = coded; i < length; ++i) target[i] = uint8_t(in.Read(8));
      if (wide) {
        blockDelta.Start(1, 1, predictor);
      } else {
        blockDelta.Start(0, f, predictor);
      }
      blockDelta.Apply(target, length);
      writePos += length;
      if (writePos >= size) Flush();
      writePos &= size - 1;
      return length;
    }
    // A symbol count of 0 stands for 2^32, which no entry reaches, so such a block lasts to the
    // end of the entry.
    symbolsLeft = in.Read(15);
    if (symbolsLeft == 0) symbolsLeft = int64_t(1) << 32;
    lowBits = in.Read(1) == 1;
    if (lowBits) {
      usage.lowTableBlocks++;
      const unsigned w = in.Read(4);
      std::vector<unsigned> lengths(16);
      for (auto& l : lengths) l = in.Read(w);
      low.Build(lengths, 15);
    }
    twoMain = in.Read(1) == 1;
    if (twoMain) {
      usage.twoTableBlocks++;
      threshold = in.Read(9);
      ReadPre(in);
      ReadWithPre(in, mainA, 311);
      ReadWithPre(in, mainB, 311);
      ReadDelta(in, repLength, 25);
      ReadDelta(in, slot, 54);
    } else if (in.Read(1) == 0) {
      usage.preTableBlocks++;
      ReadPre(in);
      ReadWithPre(in, mainA, 311);
      ReadWithPre(in, repLength, 25);
      ReadWithPre(in, slot, 54);
    } else {
      usage.deltaBlocks++;
      ReadDelta(in, mainA, 311);
      ReadDelta(in, repLength, 25);
      ReadDelta(in, slot, 54);
    }
    return -1;
  }

  // Slots 0 to 3 carry no extra bits; slot k then carries k/2-1 bits up to the cap. So slot 4
  // covers distances 5..6 and slot 6 covers 9..12. Only 2, 4 and 8 MiB windows get 2, 4 or 6 more
  // slots and a higher cap; every other size, 16 MiB included, keeps 48 slots.
  void SetSlots() {
    unsigned cap = 16;
    slotCount = 48;
    if (size == (2u << 20)) slotCount = 50, cap = 17;
    if (size == (4u << 20)) slotCount = 52, cap = 18;
    if (size == (8u << 20)) slotCount = 54, cap = 19;
    slotBase.assign(55, 0);
    slotBits.assign(54, 0);
    for (unsigned k = 0; k < 54; ++k) {
      slotBits[k] = k < 4 ? 0 : std::min(k / 2 - 1, cap);
      slotBase[k + 1] = slotBase[k] + (1u << slotBits[k]);
    }
  }

  void ReadFilterHeader(Bits& in) {
    const auto u32 = [&] {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= in.Read(8) << (8 * k);
      return v;
    };
    // The filter word is 16 bits, low byte first. Bit 2 is x86, bit 4 delta and bit 8 image. When
    // both delta and image are set, the image's start offset replaces the delta's.
    filterWord = in.Read(8);
    filterWord |= in.Read(8) << 8;
    if (filterWord & 4) {
      const unsigned type = in.Read(8), channels = in.Read(8);
      startOffset = u32();
      delta.Start(type, channels, 0);
    }
    if (filterWord & 8) {
      startOffset = u32();
      const uint32_t width = u32();
      image = Image();
      image.stride = 3 * uint64_t(width);
      image.initial = u32();
      image.maxPeriod = u32();
      image.grow = in.Read(8);
      image.period = int32_t(image.initial);
    }
    if (filterWord & 12) active = pending = true;
  }

  void Decode(std::span<const uint8_t> packed, uint64_t unpacked, uint8_t filterHeader, bool solid,
              unsigned code) {
    // The first entry a decoder sees is never solid. A solid entry keeps the window and its
    // positions, so its matches can reach back into earlier entries. Repeat distances, filters and
    // the x86 position restart with every entry.
    if (!used) solid = false;
    used = true;
    Bits in(packed);
    const uint32_t dictionary = 32768u << code;
    if (dictionary != size) {
      if (solid && size != 0) throw Invalid("solid entry with another dictionary");
      size = dictionary;
      window.assign(size, 0xCD);
    }
    SetSlots();
    symbolsLeft = 0;
    if (!solid) writePos = flushPos = 0;
    std::fill(reps, reps + 4, 0u);
    lastRepLength = lastRepDistance = 0;
    lastDistance = 0;
    filterWord = 0;
    active = pending = false;
    startOffset = passed = 0;
    x86Position = 0;
    x86Bound = uint32_t(unpacked);
    toWrite = int64_t(unpacked);
    if (filterHeader != 0) ReadFilterHeader(in);
    int64_t remaining = int64_t(unpacked);
    unsigned previous = 0;
    bool first = true;
    while (remaining > 0) {
      if (symbolsLeft == 0) {
        const int64_t produced = ReadHeader(in);
        if (produced >= 0) {
          remaining -= produced;
          continue;
        }
        first = true;
      }
      // The first symbol of a block, or one after a symbol at or below threshold, uses table A;
      // otherwise table B is used when the block has two tables.
      const bool useA = !twoMain || first || previous <= threshold;
      const unsigned symbol = (useA ? mainA : mainB).Decode(in);
      first = false;
      previous = symbol;
      usage.symbols[symbol]++;
      --symbolsLeft;
      if (symbol < 256) {
        Put(uint8_t(symbol));
        remaining -= 1;
      } else if (symbol == 256) {
        Match(lastRepLength, lastRepDistance);
        remaining -= lastRepLength;
      } else if (symbol == 257) {
        if (lastDistance == 0) throw Invalid("symbol 257 before any match");
        Put(window[(writePos - lastDistance) & (size - 1)]);
        remaining -= 1;
      } else if (symbol < 262) {
        const uint32_t distance = reps[symbol - 258];
        lastRepDistance = distance;
        const unsigned i = repLength.Decode(in);
        uint32_t length;
        if (i == 24) {
          length = 257 + in.Read(14);
        } else {
          // Repeat lengths start at 2, and at 3 for distances above 32767. For example, slot 9
          // with distance 40000 gives 10 plus one bit plus 3, which is 13 or 14. Slot 24 is the
          // 14-bit escape for 257 and above.
          length = kLengthBase[i] + in.Read(kLengthBits[i]) + 2 + (distance > 0x7FFF ? 1 : 0);
        }
        lastRepLength = length;
        Match(length, distance);
        remaining -= length;
      } else if (symbol < 270) {
        const unsigned k = symbol - 262;
        Match(2, kShortBase[k] + in.Read(kShortBits[k]) + 1);
        remaining -= 2;
      } else if (symbol < 286) {
        const unsigned k = symbol - 270;
        // Length-3 distances: symbol 270 is distance 1; symbol 270+k is 2^(k-1) plus k-1 bits plus
        // 1, so symbol 285 reaches 32768.
        const uint32_t base = k == 0 ? 0 : 1u << (k - 1);
        Match(3, base + in.Read(k == 0 ? 0 : k - 1) + 1);
        remaining -= 3;
      } else {
        uint32_t length;
        if (symbol == 310) {
          length = 257 + in.Read(14);
        } else {
          const unsigned i = symbol - 286;
          length = kLengthBase[i] + in.Read(kLengthBits[i]) + 4;
        }
        const unsigned k = slot.Decode(in);
        if (k >= slotCount) throw Invalid("slot beyond the table");
        const unsigned b = slotBits[k];
        uint32_t distance;
        // With the low table, slots of 4 or more bits send their top bits plainly, shifted up by
        // 4, and their low 4 bits as a low-table symbol.
        if (lowBits && b >= 4) {
          distance = slotBase[k] + (in.Read(b - 4) << 4);
          distance += low.Decode(in) + 1;
        } else {
          distance = slotBase[k] + in.Read(b) + 1;
        }
        if (distance > (1u << 20)) usage.distancesAbove1MiB++;
        Match(length, distance);
        remaining -= length;
      }
    }
    // A match may run past the entry's size. The extra bytes are flushed too and then caught by
    // the size check in DecodeEntry.
    Flush();
  }
};

TestLzDecoder::TestLzDecoder() : impl_(new Impl) {}
TestLzDecoder::~TestLzDecoder() { delete impl_; }
const std::string& TestLzDecoder::Error() const { return impl_->error; }
// The counts add up over every entry this decoder has decoded and are never reset.
const StreamUsage& TestLzDecoder::Usage() const { return impl_->usage; }

// Returns false with Error() set when the stream is malformed or yields a byte count other than
// unpackedSize. The window state is kept for a following solid entry either way.
bool TestLzDecoder::DecodeEntry(std::span<const uint8_t> packed, uint64_t unpackedSize, uint8_t filterHeader,
                                bool solid, unsigned dictionaryCode, std::vector<uint8_t>& out) {
  out.clear();
  impl_->out = &out;
  impl_->error.clear();
  try {
    impl_->Decode(packed, unpackedSize, filterHeader, solid, dictionaryCode);
  } catch (const Invalid& e) {
    impl_->error = e.what();
    return false;
  }
  if (out.size() != unpackedSize) {
    impl_->error = "produced " + std::to_string(out.size()) + " bytes";
    return false;
  }
  return true;
}

}  // namespace kvr::test
