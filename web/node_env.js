// The node program runs in the environment it was started in, as the native
// program does: the settings file and the data folders are found the same way.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.preRun = (Module.preRun || []).concat([function () { Object.assign(ENV, process.env); }]);
