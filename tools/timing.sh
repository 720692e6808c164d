# Sourced by tools/run-tests and .ci/run: `stage NAME COMMAND...` runs the
# command and says how long it took, so the slow stage shows in a CI log.
stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}
