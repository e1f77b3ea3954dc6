#!/usr/bin/env bash
# Runs the example host end to end and checks its output and exit status:
# a small generated panorama (and the embedded endpoint), then each failure
# that must end the host with a message and its own status.
#
#   host_test.sh path/to/host
set -uo pipefail

HOST=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
export XDG_CACHE_HOME=$DIR/cache
FAILURES=0

fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}

# run NAME WANT_STATUS ARGS...: runs the host into $DIR/NAME.out and .err,
# through the command PREFIX when that is set.
PREFIX=()
run() {
  local name=$1 want=$2
  shift 2
  "${PREFIX[@]}" "$HOST" --output_dir="$DIR/out" --pano_width=512 \
    --tile_size=128 --frame_rate=200 --timeout_seconds=30 "$@" \
    >"$DIR/$name.out" 2>"$DIR/$name.err"
  local status=$?
  [ "$status" -eq "$want" ] ||
    fail "$name: exit status $status, expected $want; stderr:
$(cat "$DIR/$name.err")"
}

# expect NAME FILE PATTERN: FILE (out or err) of run NAME matches PATTERN.
expect() {
  grep -qE -- "$3" "$DIR/$1.$2" ||
    fail "$1: no line matching '$3' in std$2:
$(cat "$DIR/$1.$2")"
}

run main 0
for pattern in \
  '^== display geometry: viewer "standard" on phone "compact"$' \
  '^left eye$' '^right eye$' \
  '^  field of view +left [0-9.]+  right [0-9.]+  bottom [0-9.]+  top [0-9.]+ \(degrees\)$' \
  '^  viewport +x 0\.\.[0-9]+  y 0\.\.[0-9]+ ' \
  '^  eye from head +x \+0\.0320  y \+0\.0000  z \+0\.0000 \(metres\)$' \
  '^  eye from head +x -0\.0320 ' \
  '^render target [0-9]+ x [0-9]+ pixels$' \
  "^generated $DIR/out/generated_pano.jpg$" \
  '^tiles \[#{32}\]    8/8$' \
  '^trigger arrived as a task at the start of frame [0-9]+$' \
  '^back arrived as a task at the start of frame [0-9]+$' \
  '^frames [0-9]+ \([0-9]+ submitted\), tiles 8$' \
  '^first tile after [0-9]+ ms \(frame [0-9]+\), last tile after [0-9]+ ms \(frame [0-9]+\)$' \
  "^embedded endpoint at https://127\.0\.0\.1:[0-9]+/log, its certificate in $DIR/out/endpoint_ca.pem$" \
  '^endpoint: upload 1 at .* UTC from kit 1\.0 on .*, 1 event\(s\)$' \
  '^endpoint:   START_SDK_APPLICATION \(2000\) at .* viewer "Corvala examples" "standard" app "Corvala example host" org\.corvala\.examples\.host 1\.0$' \
  '^endpoint:   TRILOBE_VIEW_HMD \(1005\) at .* duration [0-9]+ ms view LANDSCAPE panoramas 1 average [0-9]+ fps$' \
  '^endpoint:   STOP_APPLICATION \(4\) at .* duration [0-9]+ ms$' \
  '^every usage event was delivered to https://127\.0\.0\.1:[0-9]+/log$' \
  '^message "Panorama ready: 8 tiles in [0-9]+ ms"$' \
  "^frame image $DIR/out/frame_first_tile.png$" \
  "^frame image $DIR/out/frame_all_tiles.png$" \
  "^snapshot $DIR/out/hud_1_before.png$" \
  "^snapshot $DIR/out/hud_2_shown.png$" \
  "^snapshot $DIR/out/hud_3_gone.png$" \
  "^output in $DIR/out$"; do
  expect main out "$pattern"
done
for file in generated_pano.jpg endpoint_ca.pem frame_first_tile.png \
  frame_all_tiles.png hud_1_before.png hud_2_shown.png hud_3_gone.png; do
  [ -s "$DIR/out/$file" ] || fail "main: no $file in the output folder"
done
# The two frames may be alike: on a fast machine every tile in view can
# have faded in by the time the first one has. The pixel tests of the
# renderable check what the frames show.
# The HUD's snapshot differs from the window without it and after it.
cmp -s "$DIR/out/hud_1_before.png" "$DIR/out/hud_2_shown.png" &&
  fail "main: the HUD snapshot shows no message"
cmp -s "$DIR/out/hud_1_before.png" "$DIR/out/hud_3_gone.png" ||
  fail "main: the message is still shown at the end"

cp "$DIR/out/frame_all_tiles.png" "$DIR/main_frame_all_tiles.png"
run again 0
grep -q '^generated ' "$DIR/again.out" &&
  fail "again: the panorama of the first run was generated anew"
# The frame with every tile at full brightness is the same in every run of
# one panorama and viewer: a frame caught while a tile still fades is not.
cmp -s "$DIR/main_frame_all_tiles.png" "$DIR/out/frame_all_tiles.png" ||
  fail "again: frame_all_tiles.png differs from the first run's"

run again_wider 0 --pano_width=1024
expect again_wider out "^--pano_width is not used: $DIR/out/generated_pano.jpg is there from an earlier run"

# Output that cannot be written ends the run with status 6 and the reason,
# and leaves no temporary file behind.
# no_temporary_files NAME FOLDER: FOLDER holds no hidden file.
no_temporary_files() {
  local hidden
  hidden=$(find "$2" -name '.*' -type f)
  [ -z "$hidden" ] || fail "$1: temporary files left: $hidden"
}
# ended_badly NAME: the run did not say that it ended well.
ended_badly() {
  grep -q '^output in ' "$DIR/$1.out" && fail "$1: the run says it ended well"
}

# A file-size limit of 10 KiB: the certificate fits, the generated panorama
# does not.
PREFIX=(bash -c 'ulimit -f 10 && exec "$@"' _)
run pano_too_large 6 --output_dir="$DIR/pano_too_large"
PREFIX=()
expect pano_too_large err "^host: cannot write $DIR/pano_too_large/generated_pano.jpg: File too large$"
ended_badly pano_too_large
no_temporary_files pano_too_large "$DIR/pano_too_large"

# A folder where a file is to go.
while IFS='|' read -r name file; do
  mkdir -p "$DIR/$name/$file"
  run "$name" 6 --output_dir="$DIR/$name"
  expect "$name" err "^host: cannot write $DIR/$name/$file: Is a directory$"
  ended_badly "$name"
  no_temporary_files "$name" "$DIR/$name"
done <<'END'
certificate_folder|endpoint_ca.pem
frame_folder|frame_all_tiles.png
END
expect frame_folder out "^frame image $DIR/frame_folder/frame_first_tile\.png$"

# A disk that fills up between the frames: a tmpfs, mounted in a mount
# namespace of the test's own, with room for the certificate, the panorama
# and one frame image and an eighth, sized from what the main run wrote
# (frame images differ in size from platform to platform; the first one,
# with fewer tiles at full brightness, is no larger than the last). The
# first frame is written, the second is not.
page=$(getconf PAGESIZE)
pages() { echo $((($(stat -c %s "$DIR/out/$1") + page - 1) / page)); }
frame=$(pages frame_all_tiles.png)
room=$(($(pages endpoint_ca.pem) + $(pages generated_pano.jpg) + frame +
  frame / 8))
if [ "$(id -u)" -eq 0 ]; then NAMESPACE=(unshare --mount)
else NAMESPACE=(unshare --user --map-root-user --mount); fi
if "${NAMESPACE[@]}" true 2>/dev/null; then
  mkdir -p "$DIR/small_disk"
  PREFIX=("${NAMESPACE[@]}" bash -c \
    'mount -t tmpfs -o "size=$1" tmpfs "$2" && cd "$2" && shift 2 && exec "$@"' \
    _ "$((room * page))" "$DIR/small_disk")
  run small_disk 6 --output_dir=.
  PREFIX=()
  expect small_disk out '^frame image \./frame_first_tile\.png$'
  expect small_disk err '^host: cannot write \./frame_all_tiles\.png: No space left on device$'
  ended_badly small_disk
else
  echo "SKIP: small_disk: no mount namespace can be made here"
fi

run missing_pano 4 --pano="$DIR/no_such.jpg"
expect missing_pano err "^host: cannot read $DIR/no_such.jpg: No such file or directory$"

printf 'not an image' >"$DIR/garbage.jpg"
run undecodable_pano 4 --pano="$DIR/garbage.jpg"
expect undecodable_pano err "^host: cannot decode the panorama $DIR/garbage.jpg: not a JPEG or PNG stream$"

head -c 2000 "$DIR/out/generated_pano.jpg" >"$DIR/truncated.jpg"
run truncated_pano 4 --pano="$DIR/truncated.jpg"
expect truncated_pano err "^host: cannot decode the panorama $DIR/truncated.jpg: the JPEG data is truncated or damaged \("

# Flag values outside the range where the kit's results mean something:
# each is refused with exit status 2 and a message naming the flag.
while IFS='|' read -r name flag message; do
  run "$name" 2 "$flag"
  expect "$name" err "^host: $message$"
done <<'END'
tile_size_zero|--tile_size=0|--tile_size must be from 1 to 16384, not 0
tile_size_huge|--tile_size=2147483647|--tile_size must be from 1 to 16384, not 2147483647
pano_width_huge|--pano_width=2147483646|--pano_width must be an even number from 2 to 23170, not 2147483646
pano_width_over_limit|--pano_width=100000|--pano_width must be an even number from 2 to 23170, not 100000
pano_width_odd|--pano_width=513|--pano_width must be an even number from 2 to 23170, not 513
frame_rate_nan|--frame_rate=nan|--frame_rate must be from 1 to 1000, not nan
frame_rate_tiny|--frame_rate=1e-300|--frame_rate must be from 1 to 1000, not 1e-300
frame_rate_negative|--frame_rate=-60|--frame_rate must be from 1 to 1000, not -60
timeout_zero|--timeout_seconds=0|--timeout_seconds must be from 1 to 86400, not 0
output_dir_empty|--output_dir=|--output_dir must name a folder
END

# Preset values likewise, with exit status 3 and the file, line and key.
SETTINGS=$(dirname "$HOST")/hmd_presets.ini
while IFS='|' read -r name section key value message; do
  sed "/^\[$section\]/,/^\[/ s/^$key = .*/$key = $value/" "$SETTINGS" \
    >"$DIR/$name.ini"
  line=$(awk -v s="[$section]" -v k="$key" \
    '$0 == s { in_s = 1 } in_s && $1 == k { print NR; exit }' "$DIR/$name.ini")
  run "$name" 3 --settings="$DIR/$name.ini"
  expect "$name" err "^host: $DIR/$name.ini:$line: \"$key\" $message$"
  grep -q '^== display geometry' "$DIR/$name.out" &&
    fail "$name: the display geometry was computed all the same"
done <<'END'
size_zero|phone compact|size_pixels|1920 0|must be from 1 to 16384, not 0
meters_zero|phone compact|meters_per_pixel|0 0|must be from 1e-06 to 0.001, not 0
orientation_99|viewer standard|eye_orientation|99 0|must be from 0 to 7, not 99
eye_distance_zero|viewer standard|virtual_eye_to_screen_distance|0|must be greater than 0 and at most 1, not 0
fov_right_angle|viewer standard|max_fov|40 90 40 40|must be greater than 0 and less than 90, not 90
border_negative|phone compact|border|-0.003|must be from 0 to 0.1, not -0.003
distortion_huge|viewer standard|distortion|0.441 1e30|must be from -10 to 10, not 1e30
distortion_folding|viewer standard|distortion|-2 0|must make a lens that grows over its widest field of view, not -2 0 \(it turns back at 15\.2 degrees from its centre, inside 49\.9\)
distortion_folding_early|viewer standard|distortion|-10 -10|must make a lens that grows over its widest field of view, not -10 -10 \(it turns back at 6\.8 degrees from its centre, inside 49\.9\)
END

# Values within their ranges whose display geometry comes out empty are
# refused at their preset's header, naming what came out empty.
while IFS='|' read -r name key value message; do
  sed "/^\[viewer standard\]/,/^\[/ s/^$key = .*/$key = $value/" "$SETTINGS" \
    >"$DIR/$name.ini"
  line=$(grep -n '^\[viewer standard\]$' "$DIR/$name.ini" | cut -d: -f1)
  run "$name" 3 --settings="$DIR/$name.ini"
  expect "$name" err "^host: $DIR/$name.ini:$line: \[viewer standard\] on \[phone compact\]: $message"
done <<'END'
eye_distance_tiny|virtual_eye_to_screen_distance|1e-45|the left eye's field of view comes out empty \(left -90\.00 
fov_tiny|max_fov|1e-30 1e-30 1e-30 1e-30|the left eye's viewport comes out empty \(0 x 0 pixels\)$
END

run settings_folder 3 --settings="$DIR"
expect settings_folder err "^host: cannot read $DIR: not a regular file$"

run unknown_viewer 3 --viewer=none
expect unknown_viewer err '^host: .*: no viewer preset "none" \(there are: standard, wide\)$'

run unreachable_endpoint 7 --log_url=https://127.0.0.1:1/log
expect unreachable_endpoint err '^host: usage log: cannot reach https://127\.0\.0\.1:1/log: '
grep -q '^== panorama' "$DIR/unreachable_endpoint.out" &&
  fail "unreachable_endpoint: the panorama was shown all the same"

run plain_http_endpoint 2 --log_url=http://127.0.0.1:1/log
expect plain_http_endpoint err '^host: --log_url must be an https URL'

run endpoint_bad_port 2 --log_url=https://127.0.0.1:99999/log
expect endpoint_bad_port err '^host: --log_url is not a valid https URL \(look at its host and port\): "https://127\.0\.0\.1:99999/log"$'

run stray_argument 2 stray
expect stray_argument err '^host: unexpected argument "stray"'

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all host checks passed"
