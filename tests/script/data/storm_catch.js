// A heap filled to its limit, small objects and large buffers, and a tick handler recursing with
// a catch at every level and a slow step at the bottom: past its budget every error it makes
// asks for memory the heap no longer has.
var keep = [];
for (var i = 0; i < 10000; i++) keep.push({ n: i });
try {
  for (;;) keep.push(new ArrayBuffer(1 << 20));
} catch (e) {}
function level(n) {
  try {
    if (n > 0) return level(n - 1) + 1;
    var s = 0;
    for (;;) s += keep.length;
  } catch (e) {
    return level(n - 1) + [e].length;
  }
}
zr.tic_handler = function (t) {
  level(200);
};
