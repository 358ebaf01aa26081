// A heap filled to its limit and a tick handler calling its own wrapper again from under catch
// clauses: every level that fails starts two more.
var keep = [];
for (var i = 0; i < 10000; i++) keep.push({ n: i });
try {
  for (;;) keep.push(new ArrayBuffer(1 << 20));
} catch (e) {}
zr.tic_handler = function (t) {
  try {
    zr.tic_handler_(t);
  } catch (e) {
    try {
      zr.tic_handler_(t);
    } catch (e2) {
      zr.tic_handler_(t);
    }
  }
};
