// The page around the program: its folder kept in IndexedDB across visits, each saved
// application offered for download (its exact bytes), for sending to the group in the
// applicant's own mail program, or for deletion, and the program's end.
(function () {
  const kFolder = '/dravapp';  // the program's current folder
  let kept = true;             // false when the browser gives the page no IndexedDB
  let shownFiles = '';         // what the file list shows, to redraw it only on a change
  let syncing = false;
  let syncAgain = false;
  let syncDone = [];

  function element(id) {
    return document.getElementById(id);
  }

  // Writes the folder out to IndexedDB; calls `done` once what is there now is kept.
  function persist(done) {
    if (done) syncDone.push(done);
    if (!kept) {
      syncDone.splice(0).forEach((f) => f());
      return;
    }
    if (syncing) {
      syncAgain = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, (error) => {
      syncing = false;
      if (error) showNote('Your applications could not be kept in this browser: ' + error);
      if (syncAgain) {
        syncAgain = false;
        persist();
        return;
      }
      syncDone.splice(0).forEach((f) => f());
    });
  }

  // Mail programs and the systems that hand them a link take a few thousand characters: one
  // application fits (about 3,300 encoded for a short one), one applied twice over does not.
  const kLongestLinkBody = 6000;
  // One plain address: nothing that would end it or start a header or another recipient.
  const kAddress = /^[^\s@<>()[\]\\,;:"?&#%\/]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*$/;

  const kLocalHosts = ['localhost', '127.0.0.1', '[::1]'];

  // The group's settings from the block at the top of index.html, or from the page's address
  // for a test; shown only as text.
  function groupSettings() {
    const settings = { address: '', where: '', problem: '' };
    try {
      const block = JSON.parse(element('group-settings').textContent);
      if (typeof block.address === 'string') settings.address = block.address;
      if (typeof block.where === 'string') settings.where = block.where;
    } catch (error) {
      settings.problem = 'The settings block at the top of index.html is not valid JSON. ';
    }
    // Only a page served from this machine takes them from its address: on the group's site a
    // link of anyone's making could otherwise send applications elsewhere.
    const query = new URLSearchParams(location.search);
    if (kLocalHosts.includes(location.hostname)) {
      if (query.has('address')) settings.address = query.get('address');
      if (query.has('where')) settings.where = query.get('where');
    }
    settings.address = settings.address.trim();
    if (settings.address && !kAddress.test(settings.address)) {
      settings.problem += 'The address "' + settings.address + '" is not a mail address. ';
      settings.address = '';
    }
    return settings;
  }
  let group = null;

  function showGroup() {
    group = groupSettings();
    element('group-where').textContent = group.where;
    element('group-unset').hidden = group.address !== '';
    element('group-unset').textContent = group.problem +
      'No address to send applications to is set, so the page offers no mail link. The group sets it in the ' +
      'settings at the top of index.html: "address", the mail address, and "where", the line that tells ' +
      'applicants where to send (or, for a test on this machine, ?address=...&where=... in the page\'s address).';
  }

  // What a saved file holds, read by the program's own reader: its kind, the handle and kind of
  // its latest application, and its text in UTF-8 (code page 437 glyphs, CR LF line ends).
  function readSaved(bytes) {
    const at = _malloc(Math.max(bytes.length, 1));
    HEAPU8.set(bytes, at);
    try {
      return JSON.parse(ccall('dravapp_read_saved_file', 'string', ['number', 'number'], [at, bytes.length]));
    } finally {
      _free(at);
    }
  }

  function mailAddress(address) {
    return address.split('@').map(encodeURIComponent).join('@');
  }

  // A mailto: link with the application as its body, or, when that is too long for a link,
  // one that asks for the download to be attached, and a word beside it that says so.
  function sendLink(name) {
    const saved = readSaved(FS.readFile(kFolder + '/' + name));
    if (saved.type !== 'applications') return [];
    const subject = 'dravapp application: ' + saved.handle + ' (' + saved.kind + ')';
    let body = encodeURIComponent(saved.text);
    const tooLong = body.length > kLongestLinkBody;
    if (tooLong) body = encodeURIComponent('My application is attached: ' + name + '.\r\n');
    const link = document.createElement('a');
    link.className = 'send';
    link.textContent = 'Send to the group';
    link.href = 'mailto:' + mailAddress(group.address) + '?subject=' + encodeURIComponent(subject) + '&body=' + body;
    if (!tooLong) return [link, document.createTextNode(' ')];
    const word = document.createElement('span');
    word.className = 'too-long';
    word.textContent = ' too long for a mail link: download it and attach the file to the mail ';
    return [link, word];
  }

  function showNote(text) {
    element('note').textContent = text;
  }

  function savedFiles() {
    return FS.readdir(kFolder)
      .filter((name) => name !== '.' && name !== '..')
      .map((name) => ({ name: name, stat: FS.stat(kFolder + '/' + name) }))
      .filter((file) => FS.isFile(file.stat.mode))
      .sort((a, b) => (a.name < b.name ? -1 : 1));
  }

  // Called at every wait of the program: cheap when nothing changed.
  function refreshFiles() {
    const files = savedFiles();
    const signature = files.map((f) => f.name + '\0' + f.stat.size + '\0' + f.stat.mtime.getTime()).join('\0');
    if (signature === shownFiles) return;
    shownFiles = signature;
    persist();
    const list = element('files');
    list.replaceChildren();
    element('files-title').hidden = files.length === 0;
    for (const file of files) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.textContent = file.name;
      link.href = '#';
      link.className = 'download';
      link.addEventListener('click', (event) => {
        event.preventDefault();
        download(file.name);
      });
      const size = document.createElement('span');
      size.textContent = ' ' + file.stat.size + ' bytes ';
      const remove = document.createElement('button');
      remove.textContent = 'delete';
      remove.className = 'delete';
      remove.addEventListener('click', () => {
        if (!confirm('Delete ' + file.name + '?')) return;
        FS.unlink(kFolder + '/' + file.name);
        refreshFiles();
      });
      item.append(link, size, ...(group.address ? sendLink(file.name) : []), remove);
      list.append(item);
    }
  }

  // The file's bytes as they are: code page 437 with CR LF line ends.
  function download(name) {
    const bytes = FS.readFile(kFolder + '/' + name);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function ended(exitCode, message) {
    refreshFiles();
    const how =
      exitCode === 0 ? 'The program has ended.'
      : exitCode === 255 ? 'The program was broken off with Ctrl-C.'
      : 'The program stopped with a run-time error (exit code ' + exitCode + ').';
    element('end-how').textContent = how;
    element('end-message').textContent = message;
    element('end-message').hidden = !message;
    element('end').hidden = false;
    element('again').focus();
    document.body.dataset.exitCode = String(exitCode);
  }

  Module.onWait = refreshFiles;
  showGroup();
  Module.onProgramEnd = ended;
  // Reads the folder from IndexedDB, then lets the program start.
  function loadFolder() {
    FS.mount(IDBFS, {}, kFolder);
    FS.syncfs(true, (error) => {
      if (error) {
        kept = false;
        showNote('Your saved applications could not be read: ' + error);
      }
      removeRunDependency('saved applications');
    });
  }

  // Before the program's code has arrived, so that IndexedDB and the download run side by side.
  Module.preInit = (Module.preInit || []).concat(() => {
    FS.mkdir(kFolder);
    FS.chdir(kFolder);
    if (typeof indexedDB === 'undefined') {
      kept = false;
      showNote('This browser keeps no files for the page: download your application before you leave.');
      return;
    }
    addRunDependency('saved applications');
    if (!navigator.locks) {
      loadFolder();
      return;
    }
    // One program at a time keeps the folder: each page writes the whole of its copy back, so
    // a second one would drop what the first saved. The lock lasts as long as the page.
    let started = false;
    setTimeout(() => {
      if (!started) showNote('The program is open in another tab of this browser; it starts here once that tab is closed.');
    }, 300);
    navigator.locks.request('dravapp folder', () => {
      started = true;
      showNote('');
      loadFolder();
      return new Promise(() => {});
    });
  });
  Module.postRun = (Module.postRun || []).concat(refreshFiles);

  // The 720x540 picture in whole steps of its size as the window allows, smaller only when the
  // window is smaller than it; on a touch screen the keys stand under it, or beside it when the
  // window is wider than high. The room is the visible viewport's, which content wider than the
  // window cannot widen as it widens innerWidth.
  function fitScreen() {
    const root = document.documentElement;
    const view = window.visualViewport;
    const width = root.clientWidth;
    const height = view ? Math.min(root.clientHeight, view.height * view.scale) : root.clientHeight;
    const keys = element('touch-keys');
    const beside = !keys.hidden && width > height;
    const under = !keys.hidden && !beside;
    const roomWidth = width - 16 - (beside ? keys.offsetWidth + 8 : 0);
    const roomHeight = height - 16 - (under ? keys.offsetHeight + 8 : 0);
    const room = Math.min(roomWidth, roomHeight * (720 / 540));
    const scale = room >= 720 ? Math.floor(room / 720) : Math.max(room, 160) / 720;
    const canvas = element('screen');
    canvas.style.width = 720 * scale + 'px';
    canvas.style.height = 540 * scale + 'px';
    // 80 columns of a monospace font (0.6 em a character) across, 25 rows down.
    const text = element('screen-text').style;
    text.fontSize = (720 * scale) / 48 + 'px';
    text.lineHeight = (540 * scale) / 25 + 'px';
  }

  window.addEventListener('resize', fitScreen);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fitScreen);
  window.addEventListener('DOMContentLoaded', () => {
    fitScreen();
    element('again').addEventListener('click', () => persist(() => location.reload()));
  });
  // The site's files kept by a service worker, so that the page opens without a network too.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
  }
})();
