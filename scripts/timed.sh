# Sourced by the test scripts. `timed NAME command...` runs the command and
# appends "NAME|seconds|passed" (or FAILED) to the file named by $times; it
# answers the command's status.
timed() {
  local name=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  echo "$name|$((SECONDS - start))|$([ $rc -eq 0 ] && echo passed || echo FAILED)" >>"$times"
  return $rc
}
