// Runs in the page before the game starts: the address becomes the game's command line, and
// the saves folder lives in the browser's IndexedDB.
//
// ?script=URL  plays a simulator script (fetched from URL, relative to the page), as --script
// ?scene=N|NAME, ?seed=N, ?mute  as the desktop options of the same names
(function () {
  var params = new URLSearchParams(typeof location !== 'undefined' ? location.search : '');
  var args = [];
  params.forEach(function (value, key) {
    if (key === 'script') return;
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  var script = params.get('script');
  if (script !== null) args.push('--script', '/tmp/script.json');
  Module['arguments'] = args;

  // SDL's folder for the player's data, where the settings store keeps its files.
  var saves = '/libsdl';
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    FS.mkdir(saves);
    FS.mount(IDBFS, {}, saves);
    addRunDependency('saves');
    FS.syncfs(true, function (err) {
      if (err) console.error('saves: cannot be read from the browser storage (' + err + '); starting without them');
      removeRunDependency('saves');
    });
    if (script === null) return;
    addRunDependency('script');
    fetch(script).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.text();
    }).then(function (text) {
      FS.writeFile('/tmp/script.json', text);
    }).catch(function (err) {
      // The game itself then says that the script cannot be read.
      console.error(script + ': cannot be fetched (' + err.message + ')');
    }).finally(function () {
      removeRunDependency('script');
    });
  });

  // Called after every save. A save made while the last one is still being copied is
  // copied after it, so the newest values always reach the storage.
  var storing = false, again = false;
  Module['nkStoreSaves'] = function () {
    if (storing) {
      again = true;
      return;
    }
    storing = true;
    FS.syncfs(false, function (err) {
      storing = false;
      if (err) console.error('saves: cannot be written to the browser storage (' + err + ')');
      else console.log('{"stored":"saves"}');
      if (again) {
        again = false;
        Module['nkStoreSaves']();
      }
    });
  };
})();

// SDL opens its sound on a Web Audio context, which the browser holds suspended until the
// player's first gesture on the page; the first tap, click or key starts it. (SDL calls this
// helper of newer Emscripten releases than the one Debian ships.)
function autoResumeAudioContext(ctx) {
  var events = ['pointerdown', 'mousedown', 'touchstart', 'touchend', 'keydown'];
  function resume() {
    if (ctx.state === 'suspended') ctx.resume();
    if (ctx.state === 'running' || ctx.state === 'closed') {
      events.forEach(function (name) { document.removeEventListener(name, resume, true); });
    }
  }
  events.forEach(function (name) { document.addEventListener(name, resume, true); });
}
