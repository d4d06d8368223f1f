# Sourced by the comparison scripts: write_corpora DIR MEGABYTES writes DIR/text (documentation and
# licences shipped with the system) and DIR/binary (system programs and libraries), each cut to size.
write_corpora() {
  local dir=$1 mb=$2
  find /usr/share/doc /usr/share/common-licenses -type f \( -name '*.txt' -o -name 'copyright' -o -name 'README*' \) \
    -size -2M -print0 2>/dev/null | xargs -0 cat 2>/dev/null | head -c $((mb << 20)) > "$dir/text" || true
  find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +100k -print0 2>/dev/null |
    xargs -0 cat 2>/dev/null | head -c $((mb << 20)) > "$dir/binary" || true
}

# write_header_corpora DIR MEGABYTES: DIR/text of C headers and DIR/binary of system programs and
# libraries, both in name order, so that runs on one machine compare.
write_header_corpora() {
  local dir=$1 mb=$2
  find /usr/include -type f -name '*.h' -print0 2>/dev/null | sort -z | xargs -0 cat 2>/dev/null |
    head -c $((mb << 20)) > "$dir/text" || true
  find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +100k -print0 2>/dev/null | sort -z |
    xargs -0 cat 2>/dev/null | head -c $((mb << 20)) > "$dir/binary" || true
}
