#!/usr/bin/env bash
# The Debian package as a user meets it: made by CPack from a built tree, unpacked
# with dpkg -x into a temporary root, each installed program started through its
# lower-case link (--version, --help, a confirmed abort and a short piped session of
# real work), each manual page rendered with man -l, and the dependencies checked
# to be run-time libraries only.
#
#   tests/package_test.sh BUILD_DIR PROGRAM...
#
# ctest runs it in the release build with the programs that the build registers.
# Needs cpack, dpkg-deb, dpkg-shlibdeps and file (Debian packages cmake, dpkg,
# dpkg-dev, file) and man (man-db).
set -uo pipefail

build=$(cd "$1" && pwd)
shift
programs=("$@")
work=$(mktemp -d /tmp/vorn-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The package, made into the work folder so that the build tree keeps no trace.
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAILED: cpack" >&2
  exit 1
fi
debs=("$work"/cpack/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || { echo "FAILED: cpack made no single .deb" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"
dpkg-deb -I "$deb" | sed -n 's/^ *\(Package\|Version\|Architecture\|Depends\):/  &/p'

# Run-time packages only: the C and C++ libraries, ncursesw, cairo and the font that
# vornrender draws with; no build packages.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libncursesw6 libtinfo6 libcairo2 fonts-dejavu-core; do
  [[ $depends == *"$lib "* || $depends == *"$lib" || $depends == *"$lib,"* ]] ||
    fail "Depends lacks $lib: $depends"
done
[[ $depends != *-dev* ]] || fail "Depends names a development package: $depends"

root=$work/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin
man1=$root/usr/share/man/man1

# The keys of one teletype session (one line per answer), its check and the files
# it starts from, for each program of the suite that has one; the confirmed abort
# below follows for those. A program without a session (status 2) gets --version
# and --help only.
session() {  # program dir -> 0 when the session did its work
  local program=$1 dir=$2 out=$2/transcript
  case $program in
    VORNSPAN)
      printf 'one\r\ntwo\r\n\f\r\nthree\r\n' > "$dir/IN.TXT"
      printf '\n\n' | "$bin/vornspan" IN.TXT > "$out" &&
        grep -q 'PAGE NRO   NRO OF ROWS   CUMULATIVE   MAXIMUM WIDTH' "$out" &&
        grep -Eq '^ +2 +1 +3 +5$' "$out" ;;
    VORNSWAP)
      printf '\206\204\224 x\r\n' > "$dir/IN.TXT"
      printf '\n\n\n\n\n\n\n' | "$bin/vornswap" IN.TXT OUT.TXT > "$out" &&
        grep -q 'CONTAINS 7 CHARACTERS' "$out" &&
        cmp -s <(cat "$dir"/[oO][uU][tT].[tT][xX][tT]) <(printf '}{| x\r\n') ;;
    VORNCROP)
      printf 'abcdef   \r\n' > "$dir/IN.TXT"
      printf '\n\n\n\n\n' | "$bin/vorncrop" IN.TXT OUT.TXT > "$out" &&
        grep -q 'CONTAINS 1 ROWS' "$out" &&
        cmp -s <(cat "$dir"/[oO][uU][tT].[tT][xX][tT]) <(printf 'abcdef\r\n') ;;
    VORNSEG)
      printf 'one\r\ntwo\r\nthree\r\n' > "$dir/IN.TXT"
      printf '\n\n\n\n2\n\n\n\n' | "$bin/vornseg" IN.TXT > "$out" &&
        cmp -s <(cat "$dir"/[iI][nN].001) <(printf 'one\r\ntwo\r\n') &&
        cmp -s <(cat "$dir"/[iI][nN].002) <(printf 'three\r\n') ;;
    VORNLEAF)
      printf 'one\r\n.PAGE\r\ntwo\r\n' > "$dir/IN.TXT"
      printf '\n\n\n\n\n\n\n' | "$bin/vornleaf" IN.TXT > "$out" &&
        cmp -s <(cat "$dir"/[iI][nN].001) <(printf 'one\r\n\r\n') &&
        cmp -s <(cat "$dir"/[iI][nN].002) <(printf 'two\r\n\r\n') ;;
    VORNTYPE)
      printf 'one\r\ntwo\r\n' > "$dir/IN.TXT"
      printf '\n\n\n\n\n\n\n\n\n\n' | VORN_LPT1=$dir/lpt.out "$bin/vorntype" IN.TXT > "$out" &&
        cmp -s "$dir/lpt.out" <(printf '\033@\033!$\0332one\r\ntwo\r\n\033@\r\n') ;;
    *) return 2 ;;
  esac
}

for program in "${programs[@]}"; do
  lower=${program,,}
  dir=$work/run-$lower
  mkdir -p "$dir"
  [[ -x $bin/$program && ! -L $bin/$program ]] || { fail "$program is not installed in /usr/bin"; continue; }
  if [[ $lower != "$program" ]]; then
    [[ $(readlink "$bin/$lower") == "$program" ]] || fail "$lower is no link to $program"
  fi
  (cd "$dir" && "$bin/$lower" --version > version) || fail "$lower --version"
  (cd "$dir" && "$bin/$lower" --help > help) && [[ -s $dir/help ]] || fail "$lower --help"
  (cd "$dir" && session "$program" "$dir")
  case $? in
    0)
      (cd "$dir" && printf '\003\t' | "$bin/$lower" > abort) || fail "$lower: a confirmed abort"
      grep -q 'You requested program abort' "$dir/abort" || fail "$lower: no abort confirmation" ;;
    2) echo "  $lower: no teletype session here, --version and --help only" ;;
    *)
      fail "$lower: the teletype session"
      cat "$dir/transcript" >&2 ;;
  esac

  # The page, found as man finds it by either name.
  page=$man1/$lower.1
  [[ -f $page ]] || { fail "no manual page $lower.1"; continue; }
  for typed in "$lower" "$program"; do
    found=$(LC_ALL=C.UTF-8 MANPATH=$root/usr/share/man man -w "$typed" 2>&1)
    [[ $found == "$page" ]] || fail "man -w $typed finds '$found'"
  done
done

# Every page that was installed: rendered by man -l with groff's warnings on (man's
# seccomp sandbox off, as some container runtimes refuse its system calls).
for page in "$man1"/*.1; do
  name=$(basename "$page" .1)
  LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1 man --warnings -l "$page" > "$work/$name.txt" 2> "$work/$name.err" ||
    fail "man -l $name.1"
  [[ ! -s $work/$name.err ]] || { fail "man -l $name.1 warns:"; cat "$work/$name.err" >&2; }
  # The DOS programs (installed under their capital names) tell how DOS maps onto
  # Linux; a Linux command of the suite (vornrender) has no such part.
  sections=(NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' ENVIRONMENT)
  [[ -e $bin/${name^^} ]] && sections+=(FILES 'DOS ON LINUX')
  for section in "${sections[@]}"; do
    grep -q "^$section" "$work/$name.txt" || fail "$name.1 has no section $section"
  done
  grep -q VORN_LPT1 "$work/$name.txt" || fail "$name.1 does not tell of VORN_LPT1"
done

doc=$root/usr/share/doc/vorn/dos-on-linux.md
grep -q VORN_LPT1 "$doc" 2>/dev/null || fail "no platform notes in $doc"

if ((failures > 0)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "package test: ${#programs[@]} programs, their links, sessions and pages: all good"
