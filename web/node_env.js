// The node program runs in the environment it was started in, as the native
// program does: the settings file and the data folders are found the same way.
// A pipe, a fifo or a device opened by name (--keys-file=/dev/stdin,
// --report=/dev/stdout, a fifo as --record) is read and written where it
// stands, as the native program does, never at an offset, which a pipe
// cannot seek to.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.preRun = (Module.preRun || []).concat([function () {
  Object.assign(ENV, process.env);
  var open = FS.open, nodeFs = require('fs');
  FS.open = function () {
    var stream = open.apply(this, arguments);
    if (stream && typeof stream.nfd === 'number' && !stream.stream_ops && !nodeFs.fstatSync(stream.nfd).isFile())
      stream.seekable = false;
    return stream;
  };
}]);
