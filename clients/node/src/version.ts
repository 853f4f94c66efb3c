/** This client's version: the quorvel release it was made with. */
export const clientVersion = "0.6.0";

/**
 * Whether a helper of `version` speaks this client's protocol: the same
 * major and minor version (before 1.0 a minor release may change it).
 */
export function supportsVersion(version: string): boolean {
  const [major, minor] = clientVersion.split(".");
  const parts = /^(\d+)\.(\d+)\.(\d+)$/.exec(version);
  return parts !== null && parts[1] === major && parts[2] === minor;
}

export const supportedVersions = `${clientVersion.split(".").slice(0, 2).join(".")}.x`;
